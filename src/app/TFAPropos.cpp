#include "app/TFAPropos.h"

#include "settings/AppPaths.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

TFAPropos::TFAPropos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAPropos"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kelvoran"));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("<h2>Kelvoran</h2><p>%1</p>").arg(VersionText().toHtmlEscaped()), this);
    title->setObjectName(QStringLiteral("LVersion"));
    layout->addWidget(title);
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("Credits"));
    text->setOpenExternalLinks(false);
    text->setPlainText(aboutText());
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}

QString TFAPropos::aboutText()
{
    QString text = QStringLiteral(
        "Kelvoran: a companion for WSJT-X operators working FT8, JT65 and JT9.\n"
        "Copyright (C) the Kelvoran developers.\n\n"
        "This program is free software: you can redistribute it and/or modify it under the terms of the "
        "GNU General Public License as published by the Free Software Foundation, either version 3 of the "
        "License, or (at your option) any later version.\n\n"
        "Built with Qt 6 (LGPL-3.0) and qtkeychain (BSD-3-Clause); the log is kept with SQLite (public domain).\n");
    // The reference data files carry their own sources and licences.
    QFile sources(AppPaths::file(QStringLiteral("resources/SOURCES.txt")));
    if (sources.open(QIODevice::ReadOnly))
        text += QStringLiteral("\nReference data:\n") + QString::fromUtf8(sources.readAll());
    return text;
}
