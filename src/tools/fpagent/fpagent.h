#pragma once

#include <fprint.h>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace FpAgent {

struct Options
{
    QString runId;
    int maxFinger = 2;
    int securityLevel = 5;
    qint64 parentPid = 0;
    bool headless = false;
};

// SIGTERM, SIGINT and SIGHUP end the agent at its next poll.
void installSignalHandlers();

// Error codes of the rows the agent writes to NBioInteropErrors (and DeviceStatus values).
enum DeviceStatus { Ready = 0, NoReader = 1, ReaderFailed = 2, CannotIdentify = 3 };
enum ErrorCode {
    ErrNoReader = 1,
    ErrReaderFailed = 2,
    ErrCannotIdentify = 3,
    ErrBadRecord = 4,
    ErrEnrolFailed = 5,
    ErrCancelled = 6,
    ErrTimedOut = 7,
};

// A libfprint object released with g_object_unref.
template <typename T>
struct GObjectDeleter
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using PrintPtr = std::unique_ptr<FpPrint, GObjectDeleter<FpPrint>>;
// Takes ownership of a print, sinking the floating reference libfprint hands out for new ones.
inline PrintPtr owned(FpPrint *print)
{
    if (print && g_object_is_floating(print))
        g_object_ref_sink(print);
    return PrintPtr(print);
}

// The agent: keeps the first reader open and answers its run's requests in the work tables,
// oldest first, polling every 200 ms.
class Agent
{
public:
    Agent(const Options &options, QSqlDatabase db);
    ~Agent();
    // Runs until told to stop (-1) or until the parent program is gone; the exit code.
    int run();

private:
    struct Candidate
    {
        qint64 row = 0;
        QString code;
        PrintPtr print;
    };
    struct Scan
    {
        bool done = false;     // the device answered with a scan
        FpPrint *match = nullptr; // matched gallery print (not owned)
        PrintPtr scanned;
        int errorCode = 0;     // ErrorCode when the operation failed or was ended
        QString errorText;
    };

    bool parentAlive() const;
    bool ensureOpen();
    int deviceStatus();
    void answerCheck();
    void handle(qint64 row, int funcao);
    void enrol();
    void identify();
    // One scan against a gallery: identification, or a verification of its only print on a
    // reader that cannot identify. Re-armed after device time-outs and retries until a scan,
    // an end (3), a stop (-1), a lost parent or the deadline (0: none).
    Scan scanAgainst(const std::vector<FpPrint *> &gallery, qint64 deadlineMs);
    // The run's candidates (NBioInteropMatch), read afresh for each request.
    std::vector<Candidate> &candidates();
    void finishIdentification();
    void writeError(int code, const QString &text);
    // Waits for an asynchronous libfprint call, polling the work tables meanwhile; true when
    // it completed, false when it had to be cancelled (stop, end, lost parent, deadline).
    bool waitFor(bool &done, qint64 deadlineMs, int *endReason);
    void prompt(bool show);

    Options m_options;
    QSqlDatabase m_db;
    FpContext *m_context = nullptr;
    FpDevice *m_device = nullptr; // owned by the context
    bool m_open = false;
    bool m_stop = false;
    bool m_parentLost = false;
    bool m_startedAsChild = false;
    GCancellable *m_cancel = nullptr;
    std::unique_ptr<QWidget> m_prompt;
    std::vector<Candidate> m_gallery;
};

} // namespace FpAgent
