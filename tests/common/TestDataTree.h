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

    static QString sourceDataDir();

private:
    QTemporaryDir m_dir;
};
