// Feeds arbitrary bytes to the bag's reader. Any text must either be refused
// with ArxError or read into a bag whose written text reads back unchanged.
#include "Arx.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void readAndRoundTrip(const QString &text)
{
    TArx arx;
    arx.SetName(QStringLiteral("before"));
    const QString before = arx.ArxXml();
    try {
        arx.SetArxXml(text);
    } catch (const ArxError &e) {
        check(e.line() >= 1 && e.column() >= 1, "a refused text has a place");
        check(arx.ArxXml() == before, "a refused text leaves the bag alone");
        return;
    }
    const QString written = arx.ArxXml();
    check(TArx::BytesFromText(written).size() == written.size(), "the written text is Latin-1");
    TArx back;
    back.SetArxXml(written);
    check(back.ArxXml() == written, "a written text reads back unchanged");

    // The same text as a section must behave alike.
    TArx holder;
    holder.AddSection(QString(), QStringLiteral("s"));
    try {
        holder.PutSectionXml(QStringLiteral("s"), text);
    } catch (const ArxError &) {
        // Root names that cannot name a section, or a tree one level too deep.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAndRoundTrip(QString::fromLatin1(bytes));
    try {
        readAndRoundTrip(TArx::TextFromBytes(bytes));
    } catch (const ArxError &) {
        // Bytes declared as UTF-8 that are not.
    }
    return 0;
}
