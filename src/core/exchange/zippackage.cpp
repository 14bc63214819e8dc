/*
 * Builds zip packages and reads them back in memory with libzip. ZipPackageWriter only records
 * names and sources until commit(), which writes every entry into a hidden temporary file beside
 * the target and then renames that file onto the target; any failure removes the temporary file
 * and throws ExchangeError. ZipPackageReader validates the whole directory in its constructor and
 * keeps each entry's name and stated size, so later lookups never consult the archive. Entries are
 * opened by case-insensitive name as ZipEntryDevice objects, which decompress on demand and stop
 * at a byte limit; read() drains such a device into a QByteArray.
 */
#include "exchange/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <zip.h>

namespace Zv::Exchange {

namespace {

// Messages shown to the user; the path, entry name or libzip's own text is passed alongside them
// or appended in parentheses.
const QString kDamaged = QStringLiteral("O ficheiro comprimido está danificado ou não é um ficheiro zip.");
const QString kBadName = QStringLiteral("O ficheiro comprimido contém um nome de ficheiro inválido.");
const QString kTooLarge = QStringLiteral("O ficheiro comprimido excede o tamanho permitido.");
const QString kWriteFailed = QStringLiteral("Não foi possível criar o ficheiro comprimido.");

// Turns a libzip error code, such as the one zip_open() reports through its last argument, into
// libzip's text; the zip_error_t is set up and released here, so nothing of it outlives the call.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// An entry read as it is decompressed, capped at its limit.
class ZipEntryDevice final : public QIODevice
{
public:
    // Opened for reading at once, so callers can read() without calling open(); takes ownership of
    // file, which the destructor closes.
    ZipEntryDevice(zip_file_t *file, QString name, qint64 limit)
        : m_file(file), m_name(std::move(name)), m_limit(limit)
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~ZipEntryDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    // The entry is decompressed forward only, so the device cannot seek or report a total size.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_file)
            return -1;
        // Each call decompresses at most maxSize bytes; 0 means the entry is exhausted.
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            setErrorString(kDamaged + QStringLiteral(" (") + m_name + QStringLiteral(": ")
                           + QString::fromUtf8(zip_file_strerror(m_file)) + QLatin1Char(')'));
            return -1;
        }
        // The cap is checked on the running total after the chunk is counted. With a limit of 100
        // and two chunks of 64, the second read reaches 128 and fails, so a chunk that crosses the
        // limit is never handed back.
        m_read += got;
        if (m_read > m_limit) {
            setErrorString(kTooLarge + QStringLiteral(" (") + m_name + QLatin1Char(')'));
            return -1;
        }
        return got;
    }
    // Read-only: every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    QString m_name;
    qint64 m_limit;
    qint64 m_read = 0;
};

} // namespace

// Refuses any name containing "..", even inside a name such as "a..b", and any slash, backslash,
// drive colon or control character below 0x20, so an accepted name can only mean one file in one
// folder; "data/x.txt" fails on its slash.
bool isPlainEntryName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

// ---- writing --------------------------------------------------------------------------------

ZipPackageWriter::ZipPackageWriter(const QString &target) : m_target(target) {}

ZipPackageWriter::~ZipPackageWriter() = default;

// Names must also be unique without case: after "A.txt", adding "a.txt" throws, matching how the
// reader refuses such pairs.
void ZipPackageWriter::checkName(const QString &name) const
{
    if (!isPlainEntryName(name))
        throw ExchangeError(kBadName, name);
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            throw ExchangeError(kBadName, name);
}

void ZipPackageWriter::addData(const QString &name, const QByteArray &data)
{
    checkName(name);
    m_entries.append({name, data, QString()});
}

// Only the file's existence is checked now; its bytes are read during commit(), so changes made to
// it before then end up in the package.
void ZipPackageWriter::addFile(const QString &name, const QString &path)
{
    checkName(name);
    if (!QFileInfo(path).isFile())
        throw ExchangeError(kWriteFailed, path);
    m_entries.append({name, QByteArray(), path});
}

void ZipPackageWriter::commit()
{
    const QFileInfo target(m_target);
    // A name of our own beside the target: the rename onto it stays on one file system.
    QTemporaryFile reserved(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName()
                                                          + QStringLiteral(".XXXXXX.part")));
    // The file is created only to reserve a unique name and is then closed; autoRemove is off so
    // the name survives the close and libzip can truncate and fill it.
    reserved.setAutoRemove(false);
    if (!reserved.open())
        throw ExchangeError(kWriteFailed, m_target + QStringLiteral(": ") + reserved.errorString());
    const QString temporary = reserved.fileName();
    reserved.close();
    // Every failure after this point goes through fail, which deletes the temporary file before
    // throwing, so no partial package remains on disk.
    const auto fail = [&](const QString &why) {
        QFile::remove(temporary);
        throw ExchangeError(kWriteFailed, m_target + QStringLiteral(": ") + why);
    };

    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        fail(zipErrorText(code));
    for (const Entry &e : std::as_const(m_entries)) {
        // Neither source is read here: libzip reads the buffer or the file when the archive is
        // closed, so each entry's data must stay alive in m_entries until zip_close() returns.
        zip_source_t *source
            = e.path.isEmpty()
                  ? zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0)
                  : zip_source_file(zip, QFile::encodeName(e.path).constData(), 0, -1);
        // When zip_file_add fails, the source still belongs to the caller and is freed here; the
        // archive is discarded before fail throws.
        if (!source || zip_file_add(zip, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString why = QString::fromUtf8(zip_strerror(zip));
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            fail(e.name + QStringLiteral(": ") + why);
        }
    }
    if (m_entries.isEmpty()) {
        // libzip writes no file for an empty archive: an empty package is just its end record.
        zip_discard(zip);
        QFile file(temporary);
        // The bytes after the first four are zero by aggregate initialization, giving a 22-byte
        // record that lists no entries.
        static const char endRecord[22] = {'P', 'K', 5, 6};
        if (!file.open(QIODevice::WriteOnly) || file.write(endRecord, sizeof endRecord) != sizeof endRecord)
            fail(file.errorString());
        file.close();
    } else if (zip_close(zip) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        fail(why);
    }
    // rename(2) replaces an earlier package in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(QStringLiteral("rename"));
}

// ---- reading --------------------------------------------------------------------------------

ZipPackageReader::ZipPackageReader(const QString &path, ZipLimits limits)
    : m_path(path), m_limits(limits)
{
    // ZIP_CHECKCONS asks libzip for extra consistency checks when the archive is opened.
    if (!QFileInfo(path).isFile())
        throw ExchangeError(QStringLiteral("Ficheiro não encontrado."), path);
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        throw ExchangeError(kDamaged, path + QStringLiteral(": ") + zipErrorText(code));
    // A constructor that throws never runs the destructor, so the catch discards m_zip itself
    // before rethrowing.
    try {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        QHash<QString, int> seen;
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            // An entry without a known name or uncompressed size cannot be checked against the
            // rules, so it counts as damage.
            if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
                || !(stat.valid & ZIP_STAT_SIZE))
                throw ExchangeError(kDamaged, path + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_zip)));
            const QString name = QString::fromUtf8(stat.name);
            // seen holds lower-cased names, so "Data.txt" after "data.txt" is refused as a bad
            // name.
            if (!isPlainEntryName(name) || seen.contains(name.toLower()))
                throw ExchangeError(kBadName, path + QStringLiteral(": ") + name);
            // A size that turns negative as qint64 is refused together with the oversized ones.
            if (qint64(stat.size) > m_limits.perEntry || qint64(stat.size) < 0)
                throw ExchangeError(kTooLarge, path + QStringLiteral(": ") + name);
            // Stated sizes are also summed: with the default limits, entries of 500 MiB each pass
            // one by one, but the fifth brings the total to 2500 MiB, over 2048 MiB, and the
            // package is refused.
            total += qint64(stat.size);
            if (total > m_limits.total)
                throw ExchangeError(kTooLarge, path);
            seen.insert(name.toLower(), int(i));
            m_names << name;
            m_sizes << qint64(stat.size);
        }
    } catch (...) {
        zip_discard(m_zip);
        throw;
    }
}

ZipPackageReader::~ZipPackageReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

// Linear, case-insensitive search over the names kept at opening; since the constructor refuses
// names equal without case, at most one entry can match.
int ZipPackageReader::indexOf(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ZipPackageReader::checkedIndex(const QString &name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw ExchangeError(QStringLiteral("O ficheiro comprimido não contém o ficheiro pedido."),
                            m_path + QStringLiteral(": ") + name);
    return index;
}

// Answers from the stated size recorded at opening, without touching the archive.
qint64 ZipPackageReader::size(const QString &name) const
{
    const int index = indexOf(name);
    return index < 0 ? -1 : m_sizes.at(index);
}

std::unique_ptr<QIODevice> ZipPackageReader::open(const QString &name) const
{
    const int index = checkedIndex(name);
    // An index into m_names equals the archive's own index, because the constructor appended one
    // name for each archive index in order.
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ExchangeError(kDamaged, m_path + QStringLiteral(": ") + m_names.at(index) + QStringLiteral(": ")
                                          + QString::fromUtf8(zip_strerror(m_zip)));
    // Never more than the entry says it holds, nor more than the limit.
    return std::make_unique<ZipEntryDevice>(file, m_names.at(index),
                                            std::min(m_limits.perEntry, m_sizes.at(index)));
}

// Reserves the stated size up front and reads 64 KiB chunks until the device reports end; a
// damaged entry, or one that yields more than its limit, throws with the device's error text.
QByteArray ZipPackageReader::read(const QString &name) const
{
    const std::unique_ptr<QIODevice> device = open(name);
    QByteArray bytes;
    bytes.reserve(qsizetype(size(name)));
    char chunk[65536];
    for (;;) {
        const qint64 got = device->read(chunk, sizeof chunk);
        if (got < 0)
            throw ExchangeError(device->errorString());
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

} // namespace Zv::Exchange
