// Reads any bytes as an ADIF file: no crash, no read outside the data, every field inside the
// file, records numbered in order, values decoded in the file's encoding without a blank left,
// and a reading delivers as many records as the count says.
#include "log/AdifReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    AdifReader reader(bytes);
    AdifRecord record;
    int records = 0;
    AdifReader::Status status;
    const char *begin = nullptr;
    const AdifText::Encoding encoding = AdifText::encodingOf(bytes);
    while ((status = reader.next(record)) == AdifReader::Status::Record) {
        ++records;
        if (record.number != records || record.cutValues < 0 || record.badTags < 0)
            std::abort();
        for (const AdifField &f : record.fields) {
            if (f.name.isEmpty() || f.value.size() < 0 || f.value.data() < bytes.constData() ||
                f.value.data() + f.value.size() > bytes.constData() + bytes.size())
                std::abort();
            if (!begin)
                begin = f.name.data() - 1;
            (void)record.find(f.name);
            const QString text = AdifText::decode(f.value, encoding);
            if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t')) ||
                (encoding == AdifText::Encoding::Windows1252 && text.size() != f.value.size()))
                std::abort();
            (void)AdifText::hasControlCharacter(text);
        }
        if (reader.position() > reader.size())
            std::abort();
    }
    if (status != AdifReader::Status::End)
        std::abort();
    if (records != reader.recordsRead() || records != AdifReader::countRecords(bytes))
        std::abort();
    return 0;
}
