/*
 * Runs as a helper process that drives a fingerprint reader through libfprint and talks to the
 * main program only through database tables keyed by the run ID. run polls NbioInteropOp for
 * requests and dispatches each one to enrol or identify. While a reader call is pending, waitFor
 * iterates the GLib main context and keeps polling the same tables for cancel (3) or stop (-1)
 * requests, for device checks and for the parent's exit. Results are written back as updates to
 * NBioInteropMatch and NBioInteropEnroll, and errors as rows in NBioInteropErrors. An
 * identification ends with a row in NBioInteropEndVerify.
 */
#include "fpagent.h"

#include "fprecord.h"

#include "db/sql.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <unistd.h>

namespace FpAgent {

using Zv::Sql::exec;

namespace {

// Written only by the signal handler. The loops read it and stop once it is nonzero.
volatile std::sig_atomic_t g_terminate = 0;

// The interval between database polls while waiting, and the idle sleep of run.
constexpr int kPollMs = 200;
// One minute covers every enrolment scan together, the confirmation scan included.
constexpr qint64 kEnrolDeadlineMs = 60 * 1000;
// How long a cancelled reader call may take to come back before the agent gives it up.
constexpr qint64 kCancelGraceMs = 5000;

// Holds the completion of one asynchronous libfprint call. onReady stores a reference to the
// result and sets done, and the destructor drops that reference.
struct AsyncCall
{
    bool done = false;
    GAsyncResult *result = nullptr;
    ~AsyncCall()
    {
        if (result)
            g_object_unref(result);
    }
};

// Takes its own reference, because GIO releases the result once the callback returns.
void onReady(GObject *, GAsyncResult *result, gpointer data)
{
    auto *call = static_cast<AsyncCall *>(data);
    call->result = G_ASYNC_RESULT(g_object_ref(result));
    call->done = true;
}

// Returning continue keeps the 50 ms timeout firing forever, so a blocking main-context iteration
// never sleeps much longer than that.
gboolean wakeUp(gpointer)
{
    return G_SOURCE_CONTINUE;
}

// Runs the main context for about ms milliseconds (device events, the prompt window).
void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Each blocking iteration is bounded by the 50 ms ticker, which lets the loop notice both the
    // elapsed time and g_terminate.
    while (timer.elapsed() < ms && !g_terminate)
        g_main_context_iteration(nullptr, TRUE);
}

QString errorText(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

// Reads the device's removed property.
bool removed(FpDevice *device)
{
    gboolean gone = FALSE;
    g_object_get(device, "removed", &gone, nullptr);
    return gone;
}

} // namespace

void installSignalHandlers()
{
    struct sigaction action = {};
    // The handler only sets g_terminate. SIGHUP is treated like SIGTERM and SIGINT.
    action.sa_handler = [](int) { g_terminate = 1; };
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

Agent::Agent(const Options &options, QSqlDatabase db) : m_options(options), m_db(std::move(db))
{
    // Only the context is created here. The reader is looked up on the first ensureOpen.
    m_context = fp_context_new();
    // One ticking source keeps the blocking main-context iterations short.
    g_timeout_add(50, wakeUp, nullptr);
}

Agent::~Agent()
{
    m_gallery.clear();
    // The device is closed only when this agent opened it.
    if (m_open && m_device)
        fp_device_close_sync(m_device, nullptr, nullptr);
    if (m_context)
        g_object_unref(m_context);
}

// Without a parent PID, only g_terminate can end the agent.
bool Agent::parentAlive() const
{
    if (g_terminate)
        return false;
    if (m_options.parentPid <= 0)
        return true;
    // The parent counts as gone only when it is no longer this process's parent and kill(pid, 0)
    // fails with ESRCH. A permission error still counts as alive.
    if (getppid() != pid_t(m_options.parentPid) && kill(pid_t(m_options.parentPid), 0) != 0 && errno == ESRCH)
        return false;
    // Started as its child: a new parent means the program is gone.
    return !(m_startedAsChild && getppid() != pid_t(m_options.parentPid));
}

bool Agent::ensureOpen()
{
    // Already open and still plugged in: nothing to do.
    if (m_open && m_device && !removed(m_device))
        return true;
    if (!m_device) {
        // Takes the first reader the context reports, and keeps it in m_device for every later
        // call.
        GPtrArray *devices = fp_context_get_devices(m_context);
        if (!devices || devices->len == 0)
            return false;
        m_device = FP_DEVICE(g_ptr_array_index(devices, 0));
    }
    // m_device is kept once chosen, so a removed reader makes this return false on each later
    // call.
    if (removed(m_device))
        return false;
    if (!m_open) {
        GError *error = nullptr;
        m_open = fp_device_open_sync(m_device, nullptr, &error);
        if (!m_open) {
            std::fprintf(stderr, "zelvoranta-fpagent: the reader did not open: %s\n", error ? error->message : "");
            g_clear_error(&error);
        }
    }
    return m_open;
}

// NoReader means no reader was found at all. ReaderFailed means a chosen reader is removed or will
// not open. The second ensureOpen returns at once when the first succeeded.
int Agent::deviceStatus()
{
    if (!m_device && !ensureOpen())
        return NoReader;
    if (!ensureOpen())
        return ReaderFailed;
    return fp_device_has_feature(m_device, FP_DEVICE_FEATURE_IDENTIFY) ? Ready : CannotIdentify;
}

void Agent::answerCheck()
{
    // A check is answered only when CheckFlag is 1. Clearing the flag in the same UPDATE that
    // writes the status marks it answered.
    const QVariant flag = Zv::Sql::scalar(m_db, QStringLiteral("SELECT CheckFlag FROM NBioInteropCheckDevice WHERE ID = ?"),
                                          {m_options.runId});
    if (flag.toInt() != 1)
        return;
    exec(m_db, QStringLiteral("UPDATE NBioInteropCheckDevice SET CheckFlag = 0, DeviceStatus = ? WHERE ID = ?"),
         {deviceStatus(), m_options.runId});
}

void Agent::writeError(int code, const QString &text)
{
    // The time is stored as text in the format yyyy-MM-dd hh:mm:ss.
    exec(m_db, QStringLiteral("INSERT INTO NBioInteropErrors (ID, ErrorCode, ErrorText, DataSys) VALUES (?, ?, ?, ?)"),
         {m_options.runId, code, text, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

void Agent::prompt(bool show)
{
    // Headless runs show no window at all.
    if (m_options.headless)
        return;
    if (!m_prompt) {
        // A parentless tool window that stays on top, built once and then only shown or hidden.
        m_prompt = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        m_prompt->setObjectName(QStringLiteral("frmFingerPrintAgent"));
        m_prompt->setWindowTitle(QStringLiteral("Impressão Digital"));
        auto *layout = new QVBoxLayout(m_prompt.get());
        auto *label = new QLabel(QStringLiteral("Introduza o dedo no sensor!"), m_prompt.get());
        QFont font = label->font();
        font.setPointSize(font.pointSize() + 4);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        m_prompt->resize(320, 100);
    }
    m_prompt->setVisible(show);
}

// Returns true when the call finished uncancelled. It returns false when it cancelled the call
// (endReason says why), or when the reader ignored the cancel for kCancelGraceMs. In that last
// case done may still be false and m_stop is set.
bool Agent::waitFor(bool &done, qint64 deadlineMs, int *endReason)
{
    QElapsedTimer clock, poll, grace;
    clock.start();
    poll.start();
    bool cancelled = false;
    while (!done) {
        // Blocks until some event or the 50 ms ticker, then checks done again.
        g_main_context_iteration(nullptr, TRUE);
        // After a cancel, the loop only waits for the callback or for the grace period to run out.
        if (cancelled) {
            if (grace.elapsed() > kCancelGraceMs) {
                // The reader does not give the operation back: nothing more can be done with it.
                m_stop = true;
                return false;
            }
            continue;
        }
        // The database is polled only every kPollMs, unless a signal has arrived.
        if (poll.elapsed() < kPollMs && !g_terminate)
            continue;
        poll.restart();
        int reason = 0;
        // Checks in order: the parent's exit, then the deadline, then requests from the database.
        if (!parentAlive()) {
            m_parentLost = true;
            m_stop = true;
            reason = ErrCancelled;
        } else if (deadlineMs > 0 && clock.elapsed() > deadlineMs) {
            reason = ErrTimedOut;
        } else {
            answerCheck();
            // Only cancel (3) and stop (-1) are read here, and other requests stay queued for run.
            // A cancel row is deleted here, while a stop row is left for run to delete at exit.
            QSqlQuery ends = exec(m_db, QStringLiteral("SELECT NumRegisto, Funcao FROM NbioInteropOp WHERE ID = ? "
                                                       "AND Funcao IN (3, -1) ORDER BY NumRegisto"),
                                  {m_options.runId});
            if (ends.next()) {
                reason = ErrCancelled;
                if (ends.value(1).toInt() == -1)
                    m_stop = true; // the main loop removes the request when it stops
                else
                    exec(m_db, QStringLiteral("DELETE FROM NbioInteropOp WHERE NumRegisto = ?"), {ends.value(0)});
            }
        }
        // The first end reason cancels the call. Iteration goes on until the callback arrives or
        // the grace period ends.
        if (reason) {
            *endReason = reason;
            g_cancellable_cancel(m_cancel);
            cancelled = true;
            grace.start();
        }
    }
    return !cancelled;
}

Agent::Scan Agent::scanAgainst(const std::vector<FpPrint *> &gallery, qint64 deadlineMs)
{
    Scan scan;
    // Without identify support, only a one-print gallery can be checked, using verify.
    const bool canIdentify = fp_device_has_feature(m_device, FP_DEVICE_FEATURE_IDENTIFY);
    if (!canIdentify && gallery.size() != 1) {
        scan.errorCode = ErrCannotIdentify;
        scan.errorText = QStringLiteral("O leitor não permite identificar entre vários empregados!");
        return scan;
    }
    QElapsedTimer clock;
    clock.start();
    // Each pass is one scan. A retry or time-out reported by the reader itself starts a new one.
    for (;;) {
        if (removed(m_device)) {
            scan.errorCode = ErrReaderFailed;
            scan.errorText = QStringLiteral("O leitor de impressões digitais foi desligado!");
            return scan;
        }
        AsyncCall call;
        m_cancel = g_cancellable_new();
        // A fresh array on each pass. Prints are added without their own references, so the array
        // does not own them.
        GPtrArray *prints = g_ptr_array_new();
        for (FpPrint *print : gallery)
            g_ptr_array_add(prints, print);
        if (canIdentify)
            fp_device_identify(m_device, prints, m_cancel, nullptr, nullptr, nullptr, onReady, &call);
        else
            fp_device_verify(m_device, gallery.front(), m_cancel, nullptr, nullptr, nullptr, onReady, &call);
        int reason = 0;
        // The time left for this pass, never below 1 ms, so an overdue deadline is not read as no
        // limit. Example: with a deadline of 60000 and 59990 elapsed this gives 10, and with 60500
        // elapsed it gives 1.
        const qint64 left = deadlineMs > 0 ? qMax<qint64>(1, deadlineMs - clock.elapsed()) : 0;
        waitFor(call.done, left, &reason);
        // Still not done means the reader ignored the cancel.
        if (!call.done) {
            g_ptr_array_unref(prints);
            scan.errorCode = ErrReaderFailed;
            scan.errorText = QStringLiteral("O leitor de impressões digitais não responde!");
            return scan; // the cancellable stays with the abandoned call
        }
        GError *error = nullptr;
        FpPrint *match = nullptr;
        FpPrint *scanned = nullptr;
        gboolean matched = FALSE;
        // Identify and verify report their outcomes differently: a matched print for identify, a
        // flag for verify.
        const bool ok = canIdentify ? fp_device_identify_finish(m_device, call.result, &match, &scanned, &error)
                                    : fp_device_verify_finish(m_device, call.result, &matched, &scanned, &error);
        g_ptr_array_unref(prints);
        g_clear_object(&m_cancel);
        if (ok) {
            scan.done = true;
            // The scanned print is owned by the Scan from here on.
            scan.scanned.reset(scanned);
            if (canIdentify) {
                scan.match = match; // one of the gallery's prints
                // scan.match is kept only for pointer comparison, and the gallery's own reference
                // keeps the print alive after this unref.
                if (match)
                    g_object_unref(match);
            } else if (matched) {
                // For verify, the only gallery print is the match.
                scan.match = gallery.front();
            }
            return scan;
        }
        if (scanned)
            g_object_unref(scanned);
        if (match)
            g_object_unref(match);
        // A cancel or an expired deadline takes precedence over the reader's own error.
        if (reason) {
            scan.errorCode = reason;
            scan.errorText = reason == ErrTimedOut ? QStringLiteral("Tempo esgotado à espera do dedo!")
                                                   : QStringLiteral("Operação cancelada.");
            g_clear_error(&error);
            return scan;
        }
        // A reader retry or a reader time-out leads to another scan.
        const bool again = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                           || (error && error->domain == FP_DEVICE_RETRY);
        if (!again) {
            scan.errorCode = ErrReaderFailed;
            scan.errorText = QStringLiteral("Falha do leitor de impressões digitais: ") + errorText(error);
            g_clear_error(&error);
            return scan;
        }
        g_clear_error(&error);
    }
}

// Rebuilds m_gallery from this run's NBioInteropMatch rows. Each row's text unpacks into several
// prints, and each print becomes a candidate with the row's number and employee code. A row with
// any unreadable print, or any print from another reader, is left out whole and reported.
std::vector<Agent::Candidate> &Agent::candidates()
{
    m_gallery.clear();
    QSqlQuery rows = exec(m_db, QStringLiteral("SELECT NumRegisto, CodigoEmpregado, TextFIR FROM NBioInteropMatch "
                                               "WHERE ID = ? ORDER BY NumRegisto"),
                          {m_options.runId});
    while (rows.next()) {
        const qint64 row = rows.value(0).toLongLong();
        const QString code = rows.value(1).toString();
        const std::optional<QList<QByteArray>> blobs = FpRecord::unpackText(rows.value(2).toString());
        std::vector<PrintPtr> prints;
        bool good = bool(blobs);
        if (blobs)
            for (const QByteArray &blob : *blobs) {
                GError *error = nullptr;
                // owned takes the deserialized print, and a null result fails the check below.
                PrintPtr print = owned(fp_print_deserialize(reinterpret_cast<const guchar *>(blob.constData()),
                                                            gsize(blob.size()), &error));
                g_clear_error(&error);
                if (!print || !fp_print_compatible(print.get(), m_device)) {
                    good = false;
                    break;
                }
                prints.push_back(std::move(print));
            }
        if (!good) {
            // Named by the employee only: the record itself never leaves the table.
            writeError(ErrBadRecord, QStringLiteral("Impressão digital inválida ou de outro leitor: empregado ") + code);
            continue;
        }
        for (PrintPtr &print : prints)
            m_gallery.push_back({row, code, std::move(print)});
    }
    // Returns the member itself, so the next call replaces what callers hold.
    return m_gallery;
}

void Agent::finishIdentification()
{
    exec(m_db, QStringLiteral("INSERT INTO NBioInteropEndVerify (ID, FinishVerify) VALUES (?, 1)"), {m_options.runId});
}

// Every path ends with finishIdentification, so the program always gets its end row.
void Agent::identify()
{
    if (!ensureOpen()) {
        writeError(ErrNoReader, QStringLiteral("Hamster Não Encontrado!"));
        finishIdentification();
        return;
    }
    std::vector<Candidate> &gallery = candidates();
    // With no candidates, no scan is made.
    if (gallery.empty()) {
        finishIdentification();
        return;
    }
    std::vector<FpPrint *> prints;
    prints.reserve(gallery.size());
    for (const Candidate &candidate : gallery)
        prints.push_back(candidate.print.get());
    prompt(true);
    // A deadline of 0 lets identification wait with no time limit.
    const Scan scan = scanAgainst(prints, 0);
    prompt(false);
    // A cancel is not logged as an error.
    if (scan.errorCode && scan.errorCode != ErrCancelled)
        writeError(scan.errorCode, scan.errorText);
    // Matching compares pointers. Any one finger of a row marks that row, and only that row.
    if (scan.match)
        for (const Candidate &candidate : gallery)
            if (candidate.print.get() == scan.match) {
                exec(m_db, QStringLiteral("UPDATE NBioInteropMatch SET MatchResult = 1 WHERE NumRegisto = ?"),
                     {candidate.row});
                break;
            }
    finishIdentification();
}

void Agent::enrol()
{
    // Only the newest enrol request of the run is served, the one with the highest NumRegisto.
    QSqlQuery request = exec(m_db, QStringLiteral("SELECT NumRegisto, StoredTextFir FROM NBioInteropEnroll WHERE ID = ? "
                                                  "ORDER BY NumRegisto DESC"),
                             {m_options.runId});
    if (!request.next()) {
        writeError(ErrEnrolFailed, QStringLiteral("Pedido de recolha sem registo."));
        return;
    }
    const qint64 row = request.value(0).toLongLong();
    const QString stored = request.value(1).toString();
    // Every failure hides the prompt, logs the error and sets TemplateCount to 0 on the request
    // row.
    auto fail = [&](int code, const QString &text) {
        prompt(false);
        writeError(code, text);
        exec(m_db, QStringLiteral("UPDATE NBioInteropEnroll SET TemplateCount = 0 WHERE NumRegisto = ?"), {row});
    };
    if (!ensureOpen())
        return fail(ErrNoReader, QStringLiteral("Hamster Não Encontrado!"));

    // The fingers of the stored record; one unreadable or of another reader starts afresh.
    std::vector<PrintPtr> prints;
    // If any stored print is unreadable or belongs to another reader, the whole list is dropped
    // and the new fingers replace everything.
    if (const std::optional<QList<QByteArray>> blobs = FpRecord::unpackText(stored))
        for (const QByteArray &blob : *blobs) {
            PrintPtr print = owned(fp_print_deserialize(reinterpret_cast<const guchar *>(blob.constData()),
                                                        gsize(blob.size()), nullptr));
            if (!print || !fp_print_compatible(print.get(), m_device)) {
                prints.clear();
                break;
            }
            prints.push_back(std::move(print));
        }

    QElapsedTimer clock;
    clock.start();
    prompt(true);
    // Clamped to the range 1 to kMaxPrints. Example: a maxFinger of 0 enrols one finger.
    const int fingers = qBound(1, m_options.maxFinger, FpRecord::kMaxPrints);
    for (int finger = 0; finger < fingers; ++finger) {
        PrintPtr enrolled;
        for (;;) {
            PrintPtr model = owned(fp_print_new(m_device));
            // The first finger is tagged as the right index and every later one as the left index.
            fp_print_set_finger(model.get(), finger == 0 ? FP_FINGER_RIGHT_INDEX : FP_FINGER_LEFT_INDEX);
            fp_print_set_username(model.get(), "zelvoranta");
            AsyncCall call;
            m_cancel = g_cancellable_new();
            fp_device_enroll(m_device, model.get(), m_cancel, nullptr, nullptr, nullptr, onReady, &call);
            int reason = 0;
            // Every attempt shares the one clock started above. The 1 ms floor keeps an overdue
            // deadline in force.
            waitFor(call.done, qMax<qint64>(1, kEnrolDeadlineMs - clock.elapsed()), &reason);
            if (!call.done)
                return fail(ErrReaderFailed, QStringLiteral("O leitor de impressões digitais não responde!"));
            GError *error = nullptr;
            enrolled = owned(fp_device_enroll_finish(m_device, call.result, &error));
            g_clear_object(&m_cancel);
            if (enrolled)
                break;
            if (reason) {
                g_clear_error(&error);
                return fail(reason, reason == ErrTimedOut ? QStringLiteral("Tempo esgotado à espera do dedo!")
                                                          : QStringLiteral("Recolha cancelada."));
            }
            // A retry or a reader time-out starts the finger again, but only while the reader is
            // still plugged in.
            const bool again = (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                                || (error && error->domain == FP_DEVICE_RETRY))
                               && !removed(m_device);
            if (!again) {
                const QString text = g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_DATA_DUPLICATE)
                                         ? QStringLiteral("Esta impressão digital já está registada no leitor!")
                                     : removed(m_device)
                                         ? QStringLiteral("O leitor de impressões digitais foi desligado!")
                                         : QStringLiteral("Falha do leitor de impressões digitais: ") + errorText(error);
                g_clear_error(&error);
                return fail(ErrEnrolFailed, text);
            }
            g_clear_error(&error);
        }
        // Replaces the stored print at this finger position, or appends one. Stored prints beyond
        // the enrolled count stay in the record.
        if (finger < int(prints.size()))
            prints[size_t(finger)] = std::move(enrolled);
        else
            prints.push_back(std::move(enrolled));
    }

    // One confirmation scan: the other employees first, the new fingers last.
    const bool canIdentify = fp_device_has_feature(m_device, FP_DEVICE_FEATURE_IDENTIFY);
    // candidates() refills m_gallery, and others points into it. Without identify support, other
    // employees are not checked.
    std::vector<Candidate> *others = canIdentify ? &candidates() : nullptr;
    std::vector<FpPrint *> gallery;
    if (others)
        for (const Candidate &candidate : *others)
            gallery.push_back(candidate.print.get());
    const size_t ownFrom = gallery.size();
    // Without identify, only the first new finger goes into the one-print gallery that verify
    // needs.
    for (int finger = 0; finger < fingers && (canIdentify || finger == 0); ++finger)
        gallery.push_back(prints[size_t(finger)].get());
    // The confirmation scan gets whatever is left of the enrolment minute.
    const Scan scan = scanAgainst(gallery, qMax<qint64>(1, kEnrolDeadlineMs - clock.elapsed()));
    if (scan.errorCode)
        return fail(scan.errorCode, scan.errorText);
    if (!scan.match)
        return fail(ErrEnrolFailed, QStringLiteral("A impressão de confirmação não corresponde à recolhida!"));
    prompt(false);
    qint64 duplicateRow = 0;
    // A match among the first ownFrom entries means the finger belongs to another employee's
    // record. That row is marked, and the enrolment is still saved with MatchResult 1.
    for (size_t i = 0; i < ownFrom; ++i)
        if (gallery[i] == scan.match)
            duplicateRow = (*others)[i].row;

    QList<QByteArray> blobs;
    // Serializes every print, including stored ones kept beyond the enrolled count.
    for (const PrintPtr &print : prints) {
        guchar *data = nullptr;
        gsize length = 0;
        GError *error = nullptr;
        if (!fp_print_serialize(print.get(), &data, &length, &error)) {
            g_clear_error(&error);
            return fail(ErrEnrolFailed, QStringLiteral("A impressão digital recolhida não pôde ser guardada."));
        }
        // The bytes are copied before libfprint's buffer is freed.
        blobs << QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
        g_free(data);
    }
    // The packed record is stored twice, as Base64 text and as raw bytes.
    const QByteArray record = FpRecord::pack(blobs);
    if (duplicateRow)
        exec(m_db, QStringLiteral("UPDATE NBioInteropMatch SET MatchResult = 1 WHERE NumRegisto = ?"), {duplicateRow});
    // TemplateCount is the completion mark: written with the record in one statement.
    exec(m_db, QStringLiteral("UPDATE NBioInteropEnroll SET TextFir = ?, byteFir = ?, MatchResult = ?, TemplateCount = ? "
                              "WHERE NumRegisto = ?"),
         {QString::fromLatin1(record.toBase64()), record, duplicateRow ? 1 : 0, int(blobs.size()), row});
}

void Agent::handle(qint64 row, int funcao)
{
    switch (funcao) {
    case 1:
        enrol();
        break;
    case 2:
        identify();
        break;
    case 3:
        break; // nothing is running: the end asks for nothing
    case -1:
        m_stop = true;
        break;
    default:
        writeError(ErrReaderFailed, QStringLiteral("Pedido desconhecido: %1").arg(funcao));
        break;
    }
    // The request row is deleted whatever its function code, so an unknown code is reported only
    // once.
    exec(m_db, QStringLiteral("DELETE FROM NbioInteropOp WHERE NumRegisto = ?"), {row});
}

int Agent::run()
{
    // Recorded once at start, so parentAlive can treat any later change of parent as the program's
    // exit.
    m_startedAsChild = m_options.parentPid > 0 && getppid() == pid_t(m_options.parentPid);
    std::fprintf(stderr, "zelvoranta-fpagent: security level %d (the reader library applies its own threshold)\n",
                 m_options.securityLevel);
    // Opening early lets a device check be answered at once. If it fails, later calls try again.
    ensureOpen();
    while (!m_stop) {
        if (!parentAlive()) {
            m_parentLost = true;
            break;
        }
        answerCheck();
        QSqlQuery next = exec(m_db, QStringLiteral("SELECT NumRegisto, Funcao FROM NbioInteropOp WHERE ID = ? "
                                                   "ORDER BY NumRegisto"),
                              {m_options.runId});
        // One request per pass, the oldest first. finish() releases the query before handle runs
        // statements of its own.
        if (next.next()) {
            const qint64 row = next.value(0).toLongLong();
            const int funcao = next.value(1).toInt();
            next.finish();
            handle(row, funcao);
            continue;
        }
        next.finish();
        // When idle, the agent waits kPollMs while still serving main-context events.
        spin(kPollMs);
    }
    // A stop request still waiting (it ended an operation) is removed as handled.
    if (!m_parentLost)
        exec(m_db, QStringLiteral("DELETE FROM NbioInteropOp WHERE ID = ? AND Funcao = -1"), {m_options.runId});
    // A removed reader is not closed.
    if (m_open && m_device && !removed(m_device))
        fp_device_close_sync(m_device, nullptr, nullptr);
    m_open = false;
    // Every ending returns 0, whether the agent was asked to stop, lost its parent or got a
    // signal.
    return 0;
}

} // namespace FpAgent
