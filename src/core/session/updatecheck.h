#pragma once

#include <QString>

namespace Zv {

// The newest version of the program on offer: the first line of the text file named by the
// setting Update/VersionFile (written by whoever publishes new versions). Empty when it is not
// configured or cannot be read.
QString newestAvailableVersion();
// This program's version, "major.minor.revision".
QString programVersionText();
// When this program was built ("yyyy-mm-dd hh:mm").
QString programBuildDate();

// What the update check found. Nothing is downloaded or run: the check reads a version text,
// and the page of the setting Update/DownloadUrl is only named for the user to open.
struct UpdateCheck
{
    QString current;     // this program
    QString newest;      // the version on offer; empty when it could not be read
    QString source;      // the file or address read
    QString downloadUrl; // Update/DownloadUrl
    QString error;       // why nothing could be read
    bool newer() const;  // the version on offer is later than this one
};

// Reads the version on offer from the file of Update/VersionFile or, when none is set, from the
// HTTP(S) address of Update/VersionUrl, waiting at most timeoutMs. Blocks: the screens call it
// off their thread.
UpdateCheck checkForUpdate(int timeoutMs = 5000);

// True when version text a ("1.2.10") is later than b ("1.2.9"); texts that are no version are
// never later.
bool isLaterVersion(const QString &a, const QString &b);

} // namespace Zv
