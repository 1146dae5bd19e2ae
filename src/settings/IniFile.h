#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// An ini file parsed completely when opened and rewritten whole at every write.
// Section and key names match without regard to letter case; comments are written back
// where they stood; sections and keys keep the order in which they were first met.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path);

    void open(const QString &path);
    void close();
    QString path() const { return m_path; }

    QString readText(const QString &section, const QString &key, const QString &defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    int readInt(const QString &section, const QString &key, int defaultValue) const;

    // Each write is on disk when it returns; a failure throws KelvoranError with the
    // file-system error and leaves the previous file untouched.
    void writeText(const QString &section, const QString &key, const QString &value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeInt(const QString &section, const QString &key, int value);

    // Groups several writes into one rewrite of the file: inside a group the writes change the
    // parsed file only, and the group's end writes it once (or throws, leaving the old file whole).
    void beginUpdate() { ++m_updateDepth; }
    void endUpdate();
    void abandonUpdate() { if (m_updateDepth > 0) --m_updateDepth; }

    bool hasKey(const QString &section, const QString &key) const;
    void deleteKey(const QString &section, const QString &key);
    QStringList sectionNames() const;
    QStringList keyNames(const QString &section) const;

    // A key whose value is a secret: while it holds a value, every write leaves the file readable
    // by its owner only (mode 0600, whatever the umask).
    void setSecretKey(const QString &section, const QString &key);
    bool holdsSecret() const;

    // The text the file would hold after the next write.
    QString serialized() const;
    void parse(const QString &text);

private:
    struct Line {
        bool comment = false;
        QString key;   // or the whole comment line
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    const Line *findLine(const QString &section, const QString &key) const;
    Section *findSection(const QString &section);
    const Section *findSection(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void save() const;

    QString m_path;
    QString m_secretSection, m_secretKey;
    int m_updateDepth = 0;
    QStringList m_leadingComments;
    std::vector<Section> m_sections;
};

// Scope of a group of writes; see IniFile::beginUpdate.
class IniUpdate {
public:
    explicit IniUpdate(IniFile &file) : m_file(file) { m_file.beginUpdate(); }
    IniUpdate(const IniUpdate &) = delete;
    IniUpdate &operator=(const IniUpdate &) = delete;
    // Writes the file; call it at the end of the group so that a failure reaches the caller.
    void commit()
    {
        m_committed = true;
        m_file.endUpdate();
    }
    ~IniUpdate()
    {
        if (!m_committed)
            m_file.abandonUpdate();
    }

private:
    IniFile &m_file;
    bool m_committed = false;
};
