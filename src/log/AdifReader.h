#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// One field of an ADIF record: the tag's name as written and exactly the value's bytes. Both
// point into the reader's data and stay valid while the reader lives.
struct AdifField {
    QByteArrayView name;
    QByteArrayView value;
};

struct AdifRecord {
    std::vector<AdifField> fields;
    // The first field of that name, letter case ignored; nullptr when the record has none.
    const AdifField *find(QByteArrayView name) const;
};

// Reads ADIF records from a file's bytes: a tag is "<" name ":" length [":" type] ">" followed by
// exactly `length` bytes of value; "<EOR>" ends a record and "<EOH>" the header. Names are
// compared without regard to letter case, text between tags is ignored (comments, line ends,
// blanks), and a value is taken by its length, so a value holding "<" or even "<EOR>" never
// splits a record. The tags before "<EOH>" are the header and never a record. A UTF-8 byte
// order mark at the start is skipped.
//
// A tag that cannot be read (a length that is not a number, a length running past the end of
// the file, a tag cut by the end of the file) stops the reading with an error naming the tag
// and its place; the records before it were delivered.
class AdifReader {
public:
    enum class Status { Record, End, Error };

    explicit AdifReader(QByteArray data);

    Status next(AdifRecord &record);

    QString errorText() const { return m_error; }
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_data.size(); }
    int recordsRead() const { return m_records; }
    // True when the file ended with fields after the last "<EOR>" (a record that never ended).
    bool unterminatedRecord() const { return m_unterminated; }

    // How many records a whole reading delivers (stopping at an error).
    static int countRecords(const QByteArray &data);

private:
    Status fail(const QString &text);

    QByteArray m_data;
    qint64 m_pos = 0;
    int m_records = 0;
    bool m_headerDone = false;
    bool m_unterminated = false;
    QString m_error;
};
