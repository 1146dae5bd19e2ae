#pragma once

#include <QString>
#include <QTemporaryDir>

// A scratch program directory for one test: the program's paths point into it while it lives.
// It starts empty; copy in the parts of the delivered data tree a test needs.
class TestDataTree {
public:
    TestDataTree();
    ~TestDataTree();

    QString path() const;          // ends with "/"
    QString file(const QString &relative) const { return path() + relative; }

    void copyFromData(const QString &relative); // a file or folder of the repo's data/
    void writeFile(const QString &relative, const QByteArray &content);
    QByteArray readFile(const QString &relative) const;

    // The delivered languages, configuration and reference files, an empty log, no heard
    // locators, and a callsign database holding the given rows ("'K1ABC','MA','Y','N'");
    // the held colour texts are set to their reset values. False when a file could not be made.
    bool layProgramTree(const QStringList &callsignRows = {});

    static QString sourceDataDir();

private:
    QTemporaryDir m_dir;
};
