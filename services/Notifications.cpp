/*
 * Keeps reminders in a SQLite file and shows the ones that are due, from Poll while the game runs
 * and from a separate program started by a systemd user timer once it is closed. Schedule,
 * AnswerPermission and CancelAll change the store, then bring the cached nextDue_ and the timer's
 * unit files in line with it. Poll compares the clock with nextDue_ and leaves the work to
 * DeliverDue, which claims an occurrence in the store before showing it, so that two processes do
 * not both show it. A worker thread runs the systemctl commands, and Default holds one shared
 * service.
 */
#include "services/Notifications.h"

#include "engine/BadFile.h"
#include "engine/Log.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace services {

namespace fs = std::filesystem;

namespace {

// An unset, empty or relative XDG value falls through to HOME plus `fallback`. Without a usable
// HOME the result is relative to the working directory.
fs::path HomeFolder(const char* xdgVariable, const char* fallback) {
    // Relative values of the XDG variables are to be ignored.
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / fallback;
}

std::tm Local(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// That local day (shifted by `days`) at the time of day of `clock`.
std::time_t AtTimeOfDay(const std::tm& day, int days, const std::tm& clock) {
    std::tm tm = day;
    // May leave the month's range; mktime carries it over. Day 31 of January plus 1 becomes 1
    // February, and day 1 minus 1 becomes the last day of the month before.
    tm.tm_mday += days;
    tm.tm_hour = clock.tm_hour;
    tm.tm_min = clock.tm_min;
    tm.tm_sec = clock.tm_sec;
    tm.tm_isdst = -1; // whatever daylight saving says on that day
    return std::mktime(&tm);
}

std::time_t ToTime(TimePoint t) { return std::chrono::system_clock::to_time_t(t); }

// systemd's quoting of one word on an Exec line.
std::string UnitWord(const std::string& word) {
    // A quote or backslash gets a backslash before it, and % is doubled because systemd expands it
    // as a specifier: /a 5%/b becomes "/a 5%%/b", quotes included.
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// Returns false when the file already holds this content, which lets UpdateTimer leave systemd
// alone. Failing to create the folder, write or rename throws, and UpdateTimer catches that.
bool WriteIfChanged(const fs::path& file, const std::string& content) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content) return false;
    }
    fs::create_directories(file.parent_path());
    // The new content is written next to the target, in the same folder, and then renamed over it.
    // A reader finds the old or the new file, not a half-written one.
    fs::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        // Checked before the rename, so a failed write, on a full disk for instance, leaves the
        // old file in place. The block then closes the stream.
        if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, file);
    return true;
}

// Follows the link to the running executable, so the result does not depend on the working
// directory. If the link cannot be read, the bare name is returned.
fs::path BesideThisProgram(const char* name) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(name) : self.parent_path() / name;
}

// Finalizes its statement however the scope ends, and reports failures as std::runtime_error.
// Parameters count from 1, result columns from 0.
struct Statement {
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("notification store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text. Get and Set bind temporary strings that are
        // gone before or as the statement finishes, so a borrowed pointer would not do.
        sqlite3_bind_text(stmt, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool Step() {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("notification store: ") + sqlite3_errstr(rc));
        return false;
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt, col); }
    std::string Text(int col) const {
        auto* p = sqlite3_column_text(stmt, col);
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    sqlite3_stmt* stmt = nullptr;
};

// Times are whole seconds since the epoch, and `repeat` is 1 for daily, 0 for once. `shown` is the
// time up to which a reminder counts as dealt with; only occurrences after it can come due.
// AUTOINCREMENT keeps ids from being reused, even after CancelAll has emptied the table.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS schedules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  channel TEXT NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL, foreground INTEGER NOT NULL,
  first_fire INTEGER NOT NULL, repeat INTEGER NOT NULL,
  shown INTEGER NOT NULL);
)";

// Guards the three variables below. g_defaultTried remembers a failed attempt too, so Default does
// not open the store and log again at each call.
std::mutex g_defaultMutex;
NotificationOptions g_defaultOptions;
std::unique_ptr<LocalNotificationService> g_default;
bool g_defaultTried = false;

} // namespace

const char* ToString(NotificationPermission permission) {
    switch (permission) {
    case NotificationPermission::Allowed: return "allowed";
    case NotificationPermission::Denied: return "denied";
    case NotificationPermission::NotAsked: break;
    }
    return "not asked";
}

fs::path DefaultNotificationStorePath() {
    return HomeFolder("XDG_DATA_HOME", ".local/share") / "molarion" / "notifications.sqlite";
}

fs::path DefaultUnitFolder() { return HomeFolder("XDG_CONFIG_HOME", ".config") / "systemd" / "user"; }

// Gives the latest occurrence not after `now`, if it is later than `shown`. Missed days collapse
// into one reminder: daily at 18:00, last shown Monday, asked on Thursday at 09:00, it returns
// Wednesday 18:00 and passes over Tuesday.
std::optional<std::time_t> DueOccurrence(std::time_t first, Repeat repeat, std::time_t shown, std::time_t now) {
    if (now < first) return std::nullopt;
    std::time_t occurrence = first;
    if (repeat == Repeat::Daily) {
        std::tm today = Local(now), clock = Local(first);
        occurrence = AtTimeOfDay(today, 0, clock);
        // Today's time is still ahead, so the latest one to have come is yesterday's.
        if (occurrence > now) occurrence = AtTimeOfDay(today, -1, clock);
        // Keeps the recomputed time of day from falling before the very first occurrence.
        occurrence = std::max(occurrence, first);
    }
    if (occurrence <= shown) return std::nullopt;
    return occurrence;
}

// Gives the first occurrence strictly after `after`. Daily at 18:00 with `after` on Wednesday at
// 18:00 exactly: Wednesday's own time is not later, so Thursday 18:00 is returned.
std::optional<std::time_t> NextOccurrence(std::time_t first, Repeat repeat, std::time_t after) {
    if (first > after) return first;
    if (repeat == Repeat::Once) return std::nullopt;
    std::tm day = Local(after), clock = Local(first);
    for (int days = 0; days <= 2; ++days)
        if (std::time_t t = AtTimeOfDay(day, days, clock); t > after) return t;
    return std::nullopt;
}

// ------------------------------------------------------------------ the service

namespace {

// Null with `error` (and `badFile` when the file's content is at fault).
sqlite3* TryOpenStore(const fs::path& file, bool& badFile, std::string& error) {
    // On success the caller owns the connection; each failing path closes it here first.
    badFile = false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000); // molarion-remind may hold it for a moment
    if (!engine::CheckSqliteFile(db, badFile, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    char* message = nullptr;
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        // CREATE TABLE IF NOT EXISTS passes over an existing table with other columns. Naming the
        // columns here finds such a file, and it is then handled as a bad one.
        if (engine::SqliteTablesMatch(db,
                                      {"SELECT key, value FROM settings LIMIT 0",
                                       "SELECT id, channel, title, body, foreground, first_fire, repeat, shown "
                                       "FROM schedules LIMIT 0"},
                                      error))
            return db;
        badFile = true;
        sqlite3_close(db);
        return nullptr;
    }
    // SQLite allocated the message, so it is copied into `error` and then given back with
    // sqlite3_free.
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    badFile = engine::IsBadSqliteFileCode(rc);
    sqlite3_close(db);
    return nullptr;
}

} // namespace

std::unique_ptr<LocalNotificationService> LocalNotificationService::Open(NotificationOptions options,
                                                                        std::string& error) {
    if (options.storePath.empty()) options.storePath = DefaultNotificationStorePath();
    if (options.unitFolder.empty()) options.unitFolder = DefaultUnitFolder();
    if (options.reminderProgram.empty()) options.reminderProgram = BesideThisProgram("molarion-remind");
    // Refers into `options`, so it must not be used once `options` has been moved into the service
    // at the end.
    const fs::path& file = options.storePath;
    std::error_code ec;
    // The result is not looked at: if the folder could not be made, opening the store fails next
    // and gives the reason.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    bool badFile = false;
    sqlite3* db = TryOpenStore(file, badFile, error);
    // A failure that is not the content's fault leaves the file alone, so the reminders in it are
    // kept.
    if (!db && badFile && fs::is_regular_file(file, ec)) {
        // Kept for a look later; the reminders start again from nothing.
        fs::path aside = engine::BadFileAsideName(file);
        if (!engine::MoveBadFileAside(file, aside, ec)) {
            error += "; cannot move it to " + aside.string() + " (" + ec.message() + ")";
        } else {
            engine::Log::Warning("Notification store " + file.string() + " cannot be read (" + error +
                                 "); moved it to " + aside.string() + " and started a new one");
            db = TryOpenStore(file, badFile, error);
        }
    }
    if (!db) {
        error = "cannot open " + file.string() + ": " + error;
        return nullptr;
    }
    return std::unique_ptr<LocalNotificationService>(new LocalNotificationService(db, std::move(options)));
}

LocalNotificationService::LocalNotificationService(sqlite3* db, NotificationOptions options)
    : db_(db), options_(std::move(options)), commands_(std::make_unique<Commands>()) {
    if (!options_.notifier) options_.notifier = MakeLibnotifyNotifier();
    // Takes up the channel that an earlier Initialize stored, so a process that never calls
    // Initialize still has it.
    channel_.id = Get("channel.id");
    channel_.name = Get("channel.name");
    channel_.description = Get("channel.description");
    std::string presentation = Get("channel.presentation");
    // A missing setting is an empty string, which strtoul reads as 0. The mask drops bits that are
    // not one of the four presentation flags.
    channel_.presentation = static_cast<unsigned>(std::strtoul(presentation.c_str(), nullptr, 10)) &
                            (PresentAlert | PresentBadge | PresentSound | PresentVibrate);
    RecomputeNextDue();
}

LocalNotificationService::~LocalNotificationService() {
    commands_.reset(); // what the timer was told still happens
    sqlite3_close(db_);
}

// Schedule, Poll and DeliverDue take the time from here, so a supplied clock moves them together.
// The systemd timer keeps to the system's own clock.
TimePoint LocalNotificationService::Now() const {
    return options_.clock ? options_.clock() : std::chrono::system_clock::now();
}

void LocalNotificationService::Exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string what = message ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error("notification store: " + what);
    }
}

// A missing key and an empty value both give "". Permission reads that as not asked yet.
std::string LocalNotificationService::Get(const char* key) const {
    Statement s(db_, "SELECT value FROM settings WHERE key = ?");
    s.Bind(1, std::string(key));
    return s.Step() ? s.Text(0) : std::string{};
}

void LocalNotificationService::Set(const char* key, const std::string& value) {
    Statement s(db_, "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.Bind(1, std::string(key)).Bind(2, value).Step();
}

void LocalNotificationService::Initialize(const NotificationChannel& channel) {
    channel_ = channel;
    // molarion-remind shows the reminders under the same channel.
    Exec("BEGIN IMMEDIATE");
    // BEGIN stands outside the try because, if it fails, there is no transaction to roll back. The
    // four settings then change together or not at all.
    try {
        Set("channel.id", channel.id);
        Set("channel.name", channel.name);
        Set("channel.description", channel.description);
        Set("channel.presentation", std::to_string(channel.presentation));
        Exec("COMMIT");
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
}

// Read from the store at each call, so an answer saved by another process counts as well. A value
// that is neither word is taken as not asked.
NotificationPermission LocalNotificationService::Permission() const {
    std::string p = Get("permission");
    if (p == "allowed") return NotificationPermission::Allowed;
    if (p == "denied") return NotificationPermission::Denied;
    return NotificationPermission::NotAsked;
}

void LocalNotificationService::RequestPermission() {
    // A player who has answered before is not asked again, whichever answer it was.
    pending_ = Permission() == NotificationPermission::NotAsked;
}

void LocalNotificationService::AnswerPermission(bool allowed) {
    pending_ = false;
    // Saved first, because UpdateTimer reads the permission back: "allowed" writes the unit files,
    // "denied" removes them. RecomputeNextDue restores the time that DeliverDue cleared while
    // permission was missing.
    Set("permission", allowed ? "allowed" : "denied");
    RecomputeNextDue();
    UpdateTimer();
}

int64_t LocalNotificationService::Schedule(const Notification& n, TimePoint fireTime, Repeat repeat) {
    Statement s(db_, "INSERT INTO schedules (channel, title, body, foreground, first_fire, repeat, shown) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // A fire time already past counts as shown: the first reminder is the
    // next one, not a stale one at once.
    s.Bind(1, channel_.id).Bind(2, n.title).Bind(3, n.text).Bind(4, n.showInForeground ? 1 : 0);
    s.Bind(5, static_cast<int64_t>(ToTime(fireTime))).Bind(6, repeat == Repeat::Daily ? 1 : 0);
    // A daily 18:00 reminder made at 20:00 that day has `shown` at 20:00, so it first comes the
    // next day at 18:00. A one-time reminder whose time is already past does not come due.
    s.Bind(7, static_cast<int64_t>(ToTime(Now())));
    s.Step();
    // Read right after the insert, since another insert on this connection would change it.
    int64_t id = sqlite3_last_insert_rowid(db_);
    RecomputeNextDue();
    UpdateTimer();
    return id;
}

void LocalNotificationService::CancelAll() {
    Exec("DELETE FROM schedules");
    // With no rows left there is nothing to compute. UpdateTimer finds no times either and removes
    // the unit files.
    nextDue_.reset();
    UpdateTimer();
}

std::vector<ScheduledNotification> LocalNotificationService::Scheduled() const {
    std::vector<ScheduledNotification> out;
    Statement s(db_, "SELECT id, channel, title, body, foreground, first_fire, repeat FROM schedules ORDER BY id");
    while (s.Step()) {
        ScheduledNotification n;
        n.id = s.Int(0);
        n.channel = s.Text(1);
        n.notification = {s.Text(2), s.Text(3), s.Int(4) != 0};
        n.fireTime = std::chrono::system_clock::from_time_t(static_cast<std::time_t>(s.Int(5)));
        n.repeat = s.Int(6) ? Repeat::Daily : Repeat::Once;
        out.push_back(std::move(n));
    }
    return out;
}

// Looks for the next occurrence after `shown`, not after the present time. A reminder missed while
// no process was running therefore gives a time in the past, and the next Poll delivers it.
void LocalNotificationService::RecomputeNextDue() {
    nextDue_.reset();
    Statement s(db_, "SELECT first_fire, repeat, shown FROM schedules");
    while (s.Step()) {
        auto next = NextOccurrence(static_cast<std::time_t>(s.Int(0)), s.Int(1) ? Repeat::Daily : Repeat::Once,
                                   static_cast<std::time_t>(s.Int(2)));
        if (next && (!nextDue_ || *next < *nextDue_)) nextDue_ = next;
    }
}

void LocalNotificationService::Poll() {
    // Until the cached time arrives this costs one comparison and no access to the store. If
    // another process has shown the reminder meanwhile, DeliverDue finds nothing due and works out
    // the next time.
    if (!nextDue_ || ToTime(Now()) < *nextDue_) return;
    DeliverDue();
}

// Returns how many notifications the notifier reported as shown. Without permission it also clears
// nextDue_, so Poll stays quiet until AnswerPermission computes it again.
int LocalNotificationService::DeliverDue() {
    if (Permission() != NotificationPermission::Allowed) {
        nextDue_.reset(); // nothing is posted without the player's leave
        return 0;
    }
    std::time_t now = ToTime(Now());
    struct Due {
        int64_t id;
        Notification n;
        std::time_t occurrence;
        bool once;
    };
    // Collected first, so the SELECT is finished before the loop below changes and deletes rows of
    // the same table.
    std::vector<Due> due;
    {
        Statement s(db_, "SELECT id, title, body, foreground, first_fire, repeat, shown FROM schedules ORDER BY first_fire, id");
        while (s.Step()) {
            Repeat repeat = s.Int(5) ? Repeat::Daily : Repeat::Once;
            if (auto at = DueOccurrence(static_cast<std::time_t>(s.Int(4)), repeat, static_cast<std::time_t>(s.Int(6)), now))
                due.push_back({s.Int(0), {s.Text(1), s.Text(2), s.Int(3) != 0}, *at, repeat == Repeat::Once});
        }
    }
    int shown = 0;
    for (const auto& d : due) {
        // Claim the occurrence: whoever moves `shown` past it shows it.
        Statement claim(db_, "UPDATE schedules SET shown = ? WHERE id = ? AND shown < ?");
        claim.Bind(1, static_cast<int64_t>(d.occurrence)).Bind(2, d.id).Bind(3, static_cast<int64_t>(d.occurrence)).Step();
        // Zero rows changed means another process took this occurrence, or the row is gone. The
        // count has to be read before the DELETE below, which would replace it.
        if (sqlite3_changes(db_) != 1) continue;
        if (d.once) Statement(db_, "DELETE FROM schedules WHERE id = ?").Bind(1, d.id).Step();
        // The claim is already stored, so an occurrence the notifier fails to show is not tried
        // again; it is only left out of the count.
        if (options_.notifier->Show(channel_, d.n)) ++shown;
    }
    RecomputeNextDue();
    // Daily reminders keep the same calendar line from day to day. Only a one-time reminder, whose
    // row is now deleted, changes the timer's text.
    if (std::any_of(due.begin(), due.end(), [](const Due& d) { return d.once; })) UpdateTimer();
    return shown;
}

// ------------------------------------------------------------------ the timer

void LocalNotificationService::UpdateTimer() {
    fs::path timer = options_.unitFolder / kReminderTimer, service = options_.unitFolder / kReminderService;
    // A set, so two reminders at the same time share one line. Its sorted order also gives the
    // same text for the same times, which WriteIfChanged depends on.
    std::set<std::string> calendar;
    std::error_code missing;
    // Without the program the calendar stays empty, so unit files left from before are removed
    // below. The message is logged once per service.
    bool haveProgram = fs::is_regular_file(options_.reminderProgram, missing);
    if (!haveProgram && !programWarned_) {
        programWarned_ = true;
        engine::Log::Info("Reminders while the game is closed are off: no " + options_.reminderProgram.string());
    }
    if (haveProgram && Permission() == NotificationPermission::Allowed) {
        Statement s(db_, "SELECT first_fire, repeat FROM schedules");
        while (s.Step()) {
            // The timer is given local time. A daily reminder at 18:30 becomes "*-*-* 18:30:00",
            // which matches each day; a one-time reminder carries its own date in place of the
            // stars.
            std::tm t = Local(static_cast<std::time_t>(s.Int(0)));
            char line[64];
            if (s.Int(1))
                std::strftime(line, sizeof line, "*-*-* %H:%M:%S", &t);
            else
                std::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S", &t);
            calendar.insert(line);
        }
    }
    // The reminders are already in the store by now. Trouble with the unit files is logged and
    // goes no further, and Poll still delivers while the game runs.
    try {
        if (calendar.empty()) {
            std::error_code ec;
            bool had = fs::exists(timer, ec);
            if (had) RunSystemctl({"disable", "--now", kReminderTimer});
            bool removed = fs::remove(timer, ec);
            // The call stands left of ||, so the service file is removed even when the timer file
            // already was.
            removed = fs::remove(service, ec) || removed;
            if (removed) RunSystemctl({"daemon-reload"});
            return;
        }
        std::string timerText = "[Unit]\nDescription=Molarion's daily reminders\n\n[Timer]\n";
        for (const auto& when : calendar) timerText += "OnCalendar=" + when + "\n";
        // A reminder missed while the machine was off comes at the next login.
        timerText += "Persistent=true\nUnit=" + std::string(kReminderService) + "\n\n[Install]\nWantedBy=timers.target\n";
        // The store's path is passed along so that the program opens the same store as this
        // service, even when it is not the default one.
        std::string serviceText = "[Unit]\nDescription=Molarion's reminders that are due\n\n[Service]\nType=oneshot\n"
                                  "ExecStart=" + UnitWord(options_.reminderProgram.string()) + " --store " +
                                  UnitWord(options_.storePath.string()) + "\n";
        bool changed = WriteIfChanged(service, serviceText);
        // Here too the call comes first: with `changed` on the left, a changed service file would
        // keep the timer file from being written.
        changed = WriteIfChanged(timer, timerText) || changed;
        if (changed) {
            // A timer already running takes its new times on a restart.
            RunSystemctl({"daemon-reload"});
            RunSystemctl({"enable", kReminderTimer});
            RunSystemctl({"restart", kReminderTimer});
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Reminders while the game is closed are off: ") + e.what());
    }
}

// systemctl can take a good part of a second; the game's frame does not wait
// for it. One worker runs the commands in the order given.
struct LocalNotificationService::Commands {
    // Guards the queue and both flags. `changed` wakes the worker for new commands or the end, and
    // wakes Wait when a command has finished.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::string>> queue;
    bool running = false, stopping = false;
    std::thread worker;

    // Lets the worker empty the queue before joining it, so destruction can take as long as the
    // commands still waiting.
    ~Commands() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
    }
    void Add(std::vector<std::string> words) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(words));
            // The thread starts with the first command, so a service that never touches the timer
            // has none.
            if (!worker.joinable()) worker = std::thread([this] { Work(); });
        }
        changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        // An empty queue is not enough: the worker takes a command out before running it, and
        // `running` covers that time.
        changed.wait(lock, [this] { return queue.empty() && !running; });
    }
    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return; // stopping, with everything run
            std::vector<std::string> words = std::move(queue.front());
            queue.pop_front();
            running = true;
            // Released while the command runs, so Add can queue more without waiting for
            // systemctl.
            lock.unlock();
            Run(words);
            lock.lock();
            running = false;
            changed.notify_all();
        }
    }
    static void Run(std::vector<std::string> words) {
        // The pointers lead into `words`, this function's own copy, which outlives the spawn. The
        // list must end in a null pointer.
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
#ifdef __EMSCRIPTEN__
        int spawned = ENOSYS; // a page starts no programs
#else
        // Its chatter is not the game's; only the status matters.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Looks the program up in PATH. It returns an error number and does not throw, and 0 means
        // there is a child to wait for.
        int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
#endif
        int status = 0;
        // The order matters: without a child waitpid is skipped, and with one it also clears away
        // the finished process. An end by signal counts as a failure, like a nonzero exit status.
        if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::string command;
            for (const auto& w : words) command += (command.empty() ? "" : " ") + w;
            engine::Log::Info("Reminders while the game is closed need the systemd user manager: '" + command +
                              "' failed");
        }
    }
};

void LocalNotificationService::RunSystemctl(const std::vector<std::string>& args) const {
    // An empty `systemctl` option switches these commands off, and it guarantees Run at least one
    // word, the program's name. With {"systemctl", "--user"} and {"daemon-reload"} the command is
    // systemctl --user daemon-reload.
    if (options_.systemctl.empty()) return;
    std::vector<std::string> words = options_.systemctl;
    words.insert(words.end(), args.begin(), args.end());
    commands_->Add(std::move(words));
}

void LocalNotificationService::WaitForTimer() { commands_->Wait(); }

// ------------------------------------------------------------------ default

void LocalNotificationService::Configure(NotificationOptions options) {
    std::lock_guard lock(g_defaultMutex);
    g_defaultOptions = std::move(options);
    // Destroys the old service, so pointers handed out by Default are no longer valid. It also
    // waits for that service's queued commands while the mutex is held.
    g_default.reset();
    g_defaultTried = false;
}

// Opens the service on the first call and returns a pointer it keeps owning, good until the next
// Configure or ResetDefault. Null means that reminders are unavailable or the store did not open,
// and stays so until then.
LocalNotificationService* LocalNotificationService::Default() {
    std::lock_guard lock(g_defaultMutex);
    if (!g_defaultTried) {
        g_defaultTried = true;
        // Where nothing can remind a player who has left, nothing is asked or scheduled.
        const std::string unavailable = RemindersUnavailable();
        if (!unavailable.empty()) {
            engine::Log::Info("No reminders: " + unavailable);
        } else {
            std::string error;
            g_default = Open(g_defaultOptions, error);
            if (!g_default) engine::Log::Warning("Notifications are off: " + error);
        }
    }
    return g_default.get();
}

void LocalNotificationService::ResetDefault() { Configure({}); }

} // namespace services
