/*
 * Splits a log file's raw bytes into records of named values and turns those values into text.
 * next() moves one position forward through bytes the reader holds, gathering views of names and
 * values until an end tag hands the record over; tags it cannot read go through skipTag(), which
 * sets where reading resumes. Nothing is decoded at that stage. Decoding follows one encoding
 * judged from the whole file, and it turns blanks into spaces first, so that the control character
 * functions do not count them.
 */
#include "log/AdifReader.h"

#include <cstring>

namespace {
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

// Where the first "<EOR>" (any letter case) begins in d[from, to); -1 when none does. The "<EOR>"
// may end beyond `to`, inside the `n` bytes of the data.
qint64 endOfRecordIn(const char *d, qint64 from, qint64 to, qint64 n)
{
    while (from < to) {
        const void *lt = std::memchr(d + from, '<', size_t(to - from));
        if (!lt)
            return -1;
        const qint64 at = static_cast<const char *>(lt) - d;
        // The size test comes first because fewer than five bytes may remain. The comparison may
        // read past `to` but never past `n`, so an end tag straddling the end of a value is still
        // found.
        if (n - at >= 5 && qstrnicmp(d + at, 5, "<EOR>", 5) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}
} // namespace

const AdifField *AdifRecord::find(QByteArrayView name) const
{
    for (const AdifField &f : fields)
        if (sameName(f.name, name))
            return &f;
    return nullptr;
}

AdifReader::AdifReader(QByteArray data) : m_data(std::move(data))
{
    if (m_data.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

void AdifReader::skipTag(AdifRecord &record, qint64 p)
{
    // Each caller has already moved past the tag's "<", so even when this stops at once on another
    // "<" the position advances and next() cannot loop on the same tag.
    ++record.badTags;
    const char *const d = m_data.constData();
    const qint64 n = m_data.size();
    while (p < n && d[p] != '>' && d[p] != '<')
        ++p;
    m_pos = p < n && d[p] == '>' ? p + 1 : p;
}

AdifReader::Status AdifReader::next(AdifRecord &record)
{
    record.fields.clear();
    record.cutValues = 0;
    record.badTags = 0;
    // Provisional until the end tag is met: m_records grows only there, so a trailing record
    // without one is not counted.
    record.number = m_records + 1;
    const char *const d = m_data.constData();
    const qint64 n = m_data.size();
    while (m_pos < n) {
        const void *lt = std::memchr(d + m_pos, '<', size_t(n - m_pos));
        if (!lt) {
            m_pos = n;
            break;
        }
        const qint64 tagStart = static_cast<const char *>(lt) - d;
        qint64 p = tagStart + 1;
        while (p < n && isNameChar(d[p]))
            ++p;
        const QByteArrayView name(d + tagStart + 1, p - tagStart - 1);
        if (p == n) {
            // The file ends inside a tag's name (a lone "<" at the end is no tag).
            if (!name.isEmpty())
                ++record.badTags;
            m_pos = n;
            break;
        }
        if (name.isEmpty() || (d[p] != ':' && d[p] != '>')) {
            // Not a tag: a "<" in text between fields.
            m_pos = tagStart + 1;
            // Resuming right after this "<", not at `p`, loses nothing: in "<<CALL:4>" the second
            // "<" is examined next and opens the real tag.
            continue;
        }
        if (d[p] == '>') {
            m_pos = p + 1;
            if (sameName(name, "EOR")) {
                m_headerDone = true;
                ++m_records;
                return Status::Record;
            }
            if (sameName(name, "EOH") && !m_headerDone) {
                // Everything before belongs to the header.
                record.fields.clear();
                // Problems counted so far were the header's and must not be charged to the first
                // record.
                record.cutValues = 0;
                record.badTags = 0;
                m_headerDone = true;
            }
            continue; // any other tag without a value carries nothing
        }
        // "<NAME:" length [":" type] ">"
        ++p;
        const qint64 digitsStart = p;
        qint64 length = 0;
        bool tooLong = false;
        while (p < n && d[p] >= '0' && d[p] <= '9') {
            if (!tooLong)
                length = length * 10 + (d[p] - '0');
            // Once the length exceeds the file size no more digits are added, so a long run of
            // digits cannot overflow; the loop still consumes them to reach the tag's end.
            tooLong = tooLong || length > n;
            ++p;
        }
        if (p < n && p > digitsStart && d[p] == ':') {
            ++p;
            while (p < n && isLetter(d[p]))
                ++p;
        }
        if (p == digitsStart || p == n || d[p] != '>') {
            skipTag(record, p);
            continue;
        }
        ++p;
        // The length is compared with the bytes left before it is added to `p`, and an excessive
        // one is clamped to the end of the data.
        const qint64 valueEnd = tooLong || length > n - p ? n : p + length;
        // Searched before the past-the-end test below, so an overlong length in the last record
        // costs a cut value, not the whole field. With "<CALL:6>K1AB<EOR>" the six bytes are
        // "K1AB<E"; the end tag begins at the fifth, so the value becomes "K1AB" and the next turn
        // of the loop reads "<EOR>".
        const qint64 eor = endOfRecordIn(d, p, valueEnd, n);
        if (eor >= 0) {
            // A length longer than the value: the value ends where the record does.
            record.fields.push_back({name, QByteArrayView(d + p, eor - p)});
            ++record.cutValues;
            m_pos = eor;
            continue;
        }
        if (valueEnd == n && (tooLong || length > n - p)) {
            // `p - 1` is the tag's own ">", so reading resumes just behind it and tags inside the
            // claimed length are still found.
            skipTag(record, p - 1);
            continue;
        }
        record.fields.push_back({name, QByteArrayView(d + p, length)});
        m_pos = p + length;
    }
    // Must be worked out before the fields are cleared. A further call after End starts from an
    // empty record and sets this to false.
    m_unterminated = !record.fields.empty() || record.badTags > 0 || record.cutValues > 0;
    record.fields.clear();
    return Status::End;
}

int AdifReader::countRecords(const QByteArray &data)
{
    // Runs the real parser, so the count follows the same rules for cut values and skipped tags as
    // a reading does. The byte array is implicitly shared, so its bytes are not copied.
    AdifReader reader(data);
    AdifRecord record;
    while (reader.next(record) == Status::Record) {
    }
    return reader.recordsRead();
}

namespace AdifText {
namespace {
// Windows-1252's bytes 0x80 to 0x9F; the five it leaves undefined keep their C1 code points.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isBlank(char16_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
} // namespace

Encoding encodingOf(QByteArrayView file) { return file.isValidUtf8() ? Encoding::Utf8 : Encoding::Windows1252; }

QString decode(QByteArrayView value, Encoding encoding)
{
    QString text;
    if (encoding == Encoding::Utf8) {
        text = QString::fromUtf8(value);
    } else {
        // One byte gives exactly one UTF-16 unit, so the final size is known. Byte 0x80 takes
        // entry 0, U+20AC; bytes outside 0x80 to 0x9F keep their value as code point.
        text.resize(value.size());
        QChar *out = text.data();
        for (char c : value) {
            const uchar b = uchar(c);
            *out++ = QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
        }
    }
    for (QChar &c : text)
        if (isBlank(c.unicode()))
            c = QLatin1Char(' ');
    return text;
}

bool isControlCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return true;
    // The no-break space U+00A0 passes, while the soft hyphen U+00AD is a format character and
    // counts.
    return c > 0xA0 && QChar::category(c) == QChar::Other_Format;
}

namespace {
// Calls `found(at, units)` for each control character of the text, a pair counted as one.
template <typename Found> void forEachControlCharacter(QStringView text, Found found)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Format characters beyond U+FFFF can only be recognised from the joined pair. A lone
        // surrogate is tested by itself and is not counted.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (isControlCharacter(QChar::surrogateToUcs4(c, text[i + 1])) && !found(i, 2))
                return;
            ++i;
        } else if (isControlCharacter(c.unicode()) && !found(i, 1)) {
            return;
        }
    }
}
} // namespace

bool hasControlCharacter(QStringView text)
{
    bool any = false;
    // The callback's false ends the scan at the first hit.
    forEachControlCharacter(text, [&](qsizetype, int) { return !(any = true); });
    return any;
}

QString withoutControlCharacters(const QString &text, QChar replacement)
{
    QString out = text;
    // The scan reads `text` while only `out` is written, and the length stays the same, so the
    // positions remain valid. A pair becomes two replacements.
    forEachControlCharacter(text, [&](qsizetype at, int units) {
        for (int u = 0; u < units; ++u)
            out[at + u] = replacement;
        return true;
    });
    return out;
}
} // namespace AdifText
