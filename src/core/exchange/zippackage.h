#pragma once

#include "exchange/exchangeerror.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct zip; // libzip's archive

// Zip packages of files: written whole or not at all, read in memory (nothing of a package is
// ever extracted to a name the package chose). Every failure throws ExchangeError.
namespace Zv::Exchange {

// True for a plain file name: no folder, no "..", no drive, not empty.
bool isPlainEntryName(const QString &name);

// Collects entries and writes the package on commit(): to a temporary name beside the target,
// renamed onto the target only once complete, so a failed or killed run never leaves a file
// under the target's name (an earlier package of that name stays until the new one replaces it).
class ZipPackageWriter
{
public:
    explicit ZipPackageWriter(const QString &target);
    ~ZipPackageWriter();
    ZipPackageWriter(const ZipPackageWriter &) = delete;
    ZipPackageWriter &operator=(const ZipPackageWriter &) = delete;

    // An entry from memory, or from a file read when the package is written. Names must be
    // plain file names.
    void addData(const QString &name, const QByteArray &data);
    void addFile(const QString &name, const QString &path);
    void commit();

    QString target() const { return m_target; }

private:
    struct Entry
    {
        QString name;
        QByteArray data;
        QString path; // when the entry comes from a file
    };
    void checkName(const QString &name) const;

    QString m_target;
    QList<Entry> m_entries;
};

struct ZipLimits
{
    qint64 perEntry = qint64(512) << 20; // uncompressed bytes of one entry
    qint64 total = qint64(2) << 30;      // uncompressed bytes of the whole package
};

// A package opened for reading. Opening checks the whole archive: a damaged zip, an entry name
// that is not a plain file name, two names equal but for case, or sizes over the limits are
// refused there, before anything is read.
class ZipPackageReader
{
public:
    explicit ZipPackageReader(const QString &path, ZipLimits limits = {});
    ~ZipPackageReader();
    ZipPackageReader(const ZipPackageReader &) = delete;
    ZipPackageReader &operator=(const ZipPackageReader &) = delete;

    QString path() const { return m_path; }
    // Entry names as stored, in the package's order.
    QStringList entries() const { return m_names; }
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    // Uncompressed size of an entry (names match without case); -1 when absent.
    qint64 size(const QString &name) const;
    // An entry's bytes (names match without case).
    QByteArray read(const QString &name) const;
    // An entry as a sequential device read as it is decompressed; never reads past the
    // entry's limit. A read failure makes the device's read() fail with its errorString().
    std::unique_ptr<QIODevice> open(const QString &name) const;

private:
    int indexOf(const QString &name) const;
    int checkedIndex(const QString &name) const;

    QString m_path;
    ZipLimits m_limits;
    ::zip *m_zip = nullptr;
    QStringList m_names;
    QList<qint64> m_sizes;
};

} // namespace Zv::Exchange
