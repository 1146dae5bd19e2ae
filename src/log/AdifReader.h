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
    int number = 0;    // 1 for the file's first record
    int cutValues = 0; // values whose length ran over the record's "<EOR>": they end there
    int badTags = 0;   // tags that could not be read: skipped
    // The first field of that name, letter case ignored; nullptr when the record has none.
    const AdifField *find(QByteArrayView name) const;
};

// Reads ADIF records from a file's bytes: a tag is "<" name ":" length [":" type] ">" followed by
// `length` bytes of value; "<EOR>" ends a record and "<EOH>" the header. Names are compared
// without regard to letter case, text between tags is ignored (comments, line ends, blanks), and
// a value is taken by its length, so a value holding "<" never splits a record. The tags before
// "<EOH>" are the header and never a record. A UTF-8 byte order mark at the start is skipped.
//
// Files edited by hand are read as far as they can be, and what was wrong is counted in the
// record it was found in:
// - a value whose length would run over an "<EOR>" (a value shortened, its length not) ends at
//   that "<EOR>", which ends the record as written (cutValues);
// - a tag that cannot be read (a length that is not a number, a length running past the end of
//   the file, a tag not closed by ">") is skipped, and the reading goes on after it (badTags).
// A tag cut by the end of the file leaves the last record without its "<EOR>".
class AdifReader {
public:
    enum class Status { Record, End };

    explicit AdifReader(QByteArray data);

    Status next(AdifRecord &record);

    qint64 position() const { return m_pos; }
    qint64 size() const { return m_data.size(); }
    int recordsRead() const { return m_records; }
    // True when the file ended with fields after the last "<EOR>" (a record that never ended).
    bool unterminatedRecord() const { return m_unterminated; }

    // How many records a whole reading delivers.
    static int countRecords(const QByteArray &data);

private:
    // Skips the tag whose length or end could not be read, `p` being where the reading of it
    // stopped: after its ">" when one comes before the next "<", otherwise up to that "<".
    void skipTag(AdifRecord &record, qint64 p);

    QByteArray m_data;
    qint64 m_pos = 0;
    int m_records = 0;
    bool m_headerDone = false;
    bool m_unterminated = false;
};

// The text of ADIF values. A file is UTF-8 unless its bytes are not valid UTF-8: then it is
// Windows-1252 (older loggers write it, or Latin-1, its subset).
namespace AdifText {
enum class Encoding { Utf8, Windows1252 };

Encoding encodingOf(QByteArrayView file);
// The value as text; tabs, line feeds, carriage returns and form feeds read as spaces.
QString decode(QByteArrayView value, Encoding encoding);
// A control character: C0, DEL, C1, or a format character (bidirectional overrides and isolates,
// zero-width characters, U+FEFF, tag characters, ...: invisible, they reorder or hide a call).
bool isControlCharacter(char32_t c);
// True when the text holds a control character (the blanks decode() read as spaces are none).
bool hasControlCharacter(QStringView text);
// The text with each control character (both halves of a pair) as `replacement`.
QString withoutControlCharacters(const QString &text, QChar replacement);
} // namespace AdifText
