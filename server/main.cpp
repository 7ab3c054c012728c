// lantern-scores: the score server of Lantern Lou in the Shifting Crypt.
// Reads the command line, opens the database and serves until SIGTERM or
// SIGINT; or hides or shows a player and exits. server/THREADS.md maps the
// threads of a running server.
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <thread>

#include "server/http_service.h"
#include "server/settings.h"
#include "server/web_root.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "lantern-scores: %s\n", message.c_str());
  return 1;
}

// The store of an administrative command: never a new database or schema,
// so that a mistyped location is an error instead of an empty database.
ScoreStore ExistingStore(const ServerSettings& settings) {
  return ScoreStore(OpenDatabase(settings.database, Missing::Refuse), Schema::MustExist);
}

std::string UtcText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Hide or show one player, hide everything from an address or a window, or
// approve a player's held scores.
int Moderate(const CommandLine& line) {
  ScoreStore store = ExistingStore(line.settings);
  if (line.command == Command::Approve) {
    int held = 0;
    if (!store.Approve(line.playerId, &held)) return Fail("no player with id " + line.playerId);
    std::fprintf(stderr, "lantern-scores: player %s: %d held score%s approved\n", line.playerId.c_str(), held,
                 held == 1 ? "" : "s");
    return 0;
  }
  const bool hide = line.command == Command::Hide;
  if (!line.playerId.empty()) {
    if (!store.SetHidden(line.playerId, hide)) return Fail("no player with id " + line.playerId);
    std::fprintf(stderr, "lantern-scores: player %s is %s\n", line.playerId.c_str(), hide ? "hidden" : "shown");
    return 0;
  }
  const std::vector<PlayerMatch> matched = store.HideMatching(line.address, line.since, !line.dryRun);
  for (const PlayerMatch& m : matched)
    std::printf("%s  %-13s  %lld report%s, latest %s\n", m.playerId.c_str(), m.name.c_str(),
                static_cast<long long>(m.submissions), m.submissions == 1 ? "" : "s", UtcText(m.latest).c_str());
  std::fprintf(stderr, "lantern-scores: %zu player%s %s\n", matched.size(), matched.size() == 1 ? "" : "s",
               line.dryRun ? "would be hidden (dry run: nothing changed)" : "hidden");
  return 0;
}

// Runs as a stop signal stops the service, on an HTTP thread: nothing here
// may wait for standard error's reader. The thread that ends an overdue stop
// touches nothing the process frees as it exits, and takes no stop signal:
// once the service is gone, a second one would end the process at once.
void EndOverdueStop() {
  const sigset_t stops = StopSignals();
  sigset_t taken;
  pthread_sigmask(SIG_BLOCK, &stops, &taken);
  std::thread([] {
    pthread_setname_np(pthread_self(), STOP_TIMER_THREAD_NAME);
    std::this_thread::sleep_for(STOP_TIME_MAX);
    WriteWithin(STDERR_FILENO, "lantern-scores: not stopped in time; exiting with requests unanswered\n",
                std::chrono::steady_clock::now() + LAST_LINES_WAIT);
    _exit(1);
  }).detach();
  pthread_sigmask(SIG_SETMASK, &taken, nullptr);
}

int Serve(const ServerSettings& settings) {
  mallopt(M_TRIM_THRESHOLD, HEAP_RELEASE_THRESHOLD);
  if (!settings.webRoot.empty()) {
    if (const std::string problem = WebRoot::Problem(settings.webRoot); !problem.empty()) {
      return Fail("--web-root: " + problem);
    }
  }
  // A database that cannot take reports stops the start, rather than
  // every report being refused later.
  std::unique_ptr<Database> first = OpenDatabase(settings.database);
  first->CheckIntegrity();
  std::vector<std::unique_ptr<ScoreStore>> stores;
  stores.push_back(std::make_unique<ScoreStore>(std::move(first)));
  for (int i = 1; i < settings.writers; ++i)
    stores.push_back(std::make_unique<ScoreStore>(OpenDatabase(settings.database)));
  auto reader = std::make_unique<ScoreStore>(OpenDatabase(settings.database));
  const std::string described = stores[0]->Describe();

  // Every thread started from here on begins with the stop signals blocked;
  // the HTTP threads take them (see StopSignals).
  const sigset_t stops = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Recorder recorder(std::move(stores), std::move(reader),
                    {settings.rates, std::chrono::milliseconds(settings.cacheMilliseconds), settings.reviewAbove});
  const ReportDecoder decoder(ReadScoreKey());
  ScoreService service(recorder, decoder, settings);
  std::string error;
  const int port = service.Bind(error);
  if (port < 0) return Fail(error);
  // An IPv6 address is bracketed in a URL.
  const bool v6 = settings.listenHost.find(':') != std::string::npos;
  std::fprintf(stderr, "lantern-scores listening on http://%s%s%s:%d (%s)\n", v6 ? "[" : "",
               settings.listenHost.c_str(), v6 ? "]" : "", port, described.c_str());
  service.StopOnSignals(EndOverdueStop);
  service.Serve();
  recorder.Stop();
  WriteWithin(STDERR_FILENO, "lantern-scores: stopped\n", std::chrono::steady_clock::now() + LAST_LINES_WAIT);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc - 1, argv + 1, static_cast<int64_t>(std::time(nullptr)));
  if (!line.error.empty()) return Fail(line.error + " (see lantern-scores --help)");
  if (line.command == Command::Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (line.command == Command::Version) {
    std::printf("lantern-scores %s\n", LL_VERSION);
    return 0;
  }
  try {
    return line.command == Command::Serve ? Serve(line.settings) : Moderate(line);
  } catch (const StoreError& e) {
    return Fail(e.what());
  }
}
