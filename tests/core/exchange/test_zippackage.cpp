/*
 * Tests ZipPackageWriter and ZipPackageReader. The writer collects named data and file paths, and
 * commit writes the archive, so nothing appears under the target name before then or after a
 * failed commit. The reader checks entry names and sizes against ZipLimits when it opens, and
 * looks entries up without regard to case. Bad packages are built directly with libzip, and the
 * tests compare the text of the ExchangeError that is thrown.
 */
#include "exchange/zippackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

using namespace Zv::Exchange;

namespace {

// A zip written straight through libzip, to hold names our writer would refuse.
void rawZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // zip_open reports its error through code. The ASSERTs here end only this helper, not the
    // calling test.
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : entries) {
        // The source uses data in place and, with 0 as the last argument, never frees it. The
        // entries therefore must stay alive until zip_close writes the archive.
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.constData(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// Runs the action and returns the text of the ExchangeError it throws, or an empty string if there
// is none. Any other exception passes through.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ExchangeError &e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST(ZipPackage, WrittenWholeAndReadBackInMemoryWithoutCase)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("pacote.zip"));
    QFile disk(dir.filePath(QStringLiteral("src.bin")));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    disk.write(QByteArray(200000, 'x'));
    disk.close();
    {
        ZipPackageWriter writer(target);
        writer.addData(QStringLiteral("MovHorario.xml"), QByteArray("<xml/>"));
        // Only the path is recorded here; the file's bytes are read at commit.
        writer.addFile(QStringLiteral("Grande.bin"), disk.fileName());
        EXPECT_FALSE(QFile::exists(target)); // nothing under the final name before commit
        writer.commit();
    }
    // Only src.bin and pacote.zip may remain, so any temporary file used by commit was removed.
    // QDir::Hidden makes dot-files count too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no leftovers

    ZipPackageReader reader(target);
    EXPECT_EQ(reader.entries(), QStringList({QStringLiteral("MovHorario.xml"), QStringLiteral("Grande.bin")}));
    // Lookups ignore case, while entries() keeps the names as written and in the order they were
    // added.
    EXPECT_EQ(reader.read(QStringLiteral("movhorario.XML")), QByteArray("<xml/>"));
    EXPECT_EQ(reader.read(QStringLiteral("grande.bin")), QByteArray(200000, 'x'));
    EXPECT_FALSE(reader.contains(QStringLiteral("Outro.xml")));
    EXPECT_FALSE(errorOf([&] { reader.read(QStringLiteral("Outro.xml")); }).isEmpty());

    // An empty package is a valid zip with no entries.
    const QString empty = dir.filePath(QStringLiteral("vazio.zip"));
    // A writer committed without adding anything.
    ZipPackageWriter(empty).commit();
    EXPECT_TRUE(ZipPackageReader(empty).entries().isEmpty());
}

TEST(ZipPackage, FailedWriteLeavesNothingUnderTheTargetName)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("pacote.zip"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This content must still be there after the failed commit.
    old.write("old");
    old.close();
    ZipPackageWriter writer(target);
    writer.addData(QStringLiteral("a.xml"), "a");
    const QString gone = dir.filePath(QStringLiteral("gone.bin"));
    QFile(gone).open(QIODevice::WriteOnly);
    writer.addFile(QStringLiteral("b.bin"), gone);
    // Removing the file after addFile makes the failure happen inside commit.
    QFile::remove(gone); // the file vanishes before the package is written
    EXPECT_FALSE(errorOf([&] { writer.commit(); }).isEmpty());
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("pacote.zip")});

    // Names the writer refuses.
    for (const char *name : {"../x.xml", "sub/x.xml", "c:x.xml", "..", "", "a\\b"})
        EXPECT_FALSE(errorOf([&] { ZipPackageWriter(target).addData(QString::fromLatin1(name), "x"); }).isEmpty()) << name;
}

TEST(ZipPackage, BadPackagesAreRefusedOnOpening)
{
    QTemporaryDir dir;
    const QString bad = QStringLiteral("O ficheiro comprimido contém um nome de ficheiro inválido.");
    const QString damaged = QStringLiteral("O ficheiro comprimido está danificado ou não é um ficheiro zip.");
    const QString tooLarge = QStringLiteral("O ficheiro comprimido excede o tamanho permitido.");
    struct Case
    {
        const char *name;
        QList<std::pair<QByteArray, QByteArray>> entries;
        QString error;
    };
    const QList<Case> cases = {
        {"dotdot", {{"../evil.xml", "x"}}, bad},
        {"path", {{"dir/evil.xml", "x"}}, bad},
        {"absolute", {{"/etc/evil.xml", "x"}}, bad},
        {"case twins", {{"A.xml", "x"}, {"a.XML", "y"}}, bad},
        {"entry too large", {{"big.xml", QByteArray(2000, 'b')}}, tooLarge},
        {"total too large", {{"a.xml", QByteArray(900, 'a')}, {"b.xml", QByteArray(900, 'b')}}, tooLarge},
    };
    // perEntry 1000 refuses the 2000-byte entry. Two entries of 900 bytes each pass that limit,
    // but their total of 1800 exceeds 1500.
    ZipLimits limits;
    limits.perEntry = 1000;
    limits.total = 1500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".zip"));
        rawZip(path, c.entries);
        EXPECT_EQ(errorOf([&] { ZipPackageReader(path, limits); }), c.error);
    }

    // Damaged: not a zip, and a zip cut short.
    const QString good = dir.filePath(QStringLiteral("good.zip"));
    rawZip(good, {{"a.xml", QByteArray(5000, 'a')}});
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.zip"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Dropping the last 10 bytes cuts into the end-of-central-directory record, which libzip needs
    // to open the archive.
    out.write(bytes.left(bytes.size() - 10));
    out.close();
    // The braces make a temporary. ZipPackageReader(cut); would instead declare a local variable
    // named cut.
    EXPECT_EQ(errorOf([&] { ZipPackageReader{cut}; }), damaged);
    const QString text = dir.filePath(QStringLiteral("text.zip"));
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a zip at all");
    plain.close();
    EXPECT_EQ(errorOf([&] { ZipPackageReader{text}; }), damaged);

    // A corrupted body (the central directory intact) fails when the entry is read.
    QByteArray flipped = bytes;
    // Flipping bits at offset 40, near the start of the file, leaves the central directory at the
    // end untouched. Opening therefore succeeds, and only reading the entry fails.
    flipped[40] = char(flipped[40] ^ 0x55);
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.zip"));
    QFile c(corrupt);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(flipped);
    c.close();
    EXPECT_FALSE(errorOf([&] {
                     ZipPackageReader reader(corrupt);
                     reader.read(QStringLiteral("a.xml"));
                 }).isEmpty());
}
