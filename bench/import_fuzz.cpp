// Feeds randomly damaged browser files to the import readers for a fixed time, to find inputs
// that crash them or trip the sanitizers. Run on demand, best in the sanitizer build:
//   import_fuzz <mozlz4|webdata|places> <seconds> [seed]
// A crash leaves the input that caused it in import-fuzz-crash.bin in the current folder.
#include "exchange/chromium_keywords.h"
#include "exchange/firefox_keywords.h"
#include "exchange/firefox_search_settings.h"
#include "exchange/foreign_engine.h"
#include "exchange/mozlz4.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Holds the input of the run in progress. It is set before each reader call, so the death callback
// can write out whatever the readers were given last.
QByteArray g_current;

// This is only referenced when `__SANITIZE_ADDRESS__` is defined, which is why it is marked
// maybe_unused. It writes the whole current input, including an empty one, and always prints its
// size.
[[maybe_unused]] void SaveCurrentInput() {
    QFile file(QStringLiteral("import-fuzz-crash.bin"));
    if (file.open(QIODevice::WriteOnly)) file.write(g_current);
    std::fprintf(stderr, "crashing input saved to import-fuzz-crash.bin (%lld bytes)\n",
                 static_cast<long long>(g_current.size()));
}

// The seed JSON covers several shapes: an engine with an alias, an icon map whose second key is
// not a number, GET params with a purpose and a suggestion URL; a POST engine with a query
// charset; and an app-provided engine with no URLs.
const char kSearchJson[] = R"({"version":10,"engines":[
{"id":"1","_name":"Wiki","_isAppProvided":false,"_metaData":{"alias":"w"},
 "_iconMapObj":{"16":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==","{\"width\":32,\"height\":32}":"data:,x"},
 "_urls":[{"template":"https://w.example/find","params":[{"name":"q","value":"{searchTerms}"},
 {"name":"c","value":"x","purpose":"searchbar"}],"type":"text/html"},
 {"template":"https://w.example/s?q={searchTerms}","type":"application/x-suggestions+json"}]},
{"_name":"Shop","_queryCharset":"windows-1251","_iconURL":"data:image/x-icon;base64,AAABAA==",
 "_urls":[{"template":"https://s.example/","method":"POST","params":[{"name":"q","value":"{searchTerms}"}]}]},
{"_name":"Built in","_isAppProvided":true}],"metaData":{"useSavedOrder":true}})";

// A failing statement is reported and skipped, so the seed is built from the statements that did
// run.
void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
}

// Runs the statements in order against a fresh SQLite file at path and returns that file's bytes.
// The fuzzer then damages the database file as a whole, header and pages included.
QByteArray DatabaseSeed(const QString& path, const std::vector<const char*>& statements) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    for (const char* sql : statements) Exec(db, sql);
    sqlite3_close(db);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The keywords table has the columns the Chromium reader is fed. Its rows are a GET engine with
// two input encodings, a POST engine whose params are comma separated, and one engine whose URL
// uses `{google:baseURL}`.
QByteArray WebDataSeed(const QString& path) {
    return DatabaseSeed(
        path,
        {"CREATE TABLE keywords (id INTEGER PRIMARY KEY,short_name VARCHAR NOT NULL,keyword "
         "VARCHAR NOT NULL,favicon_url VARCHAR NOT NULL,url VARCHAR NOT NULL,input_encodings "
         "VARCHAR,search_url_post_params VARCHAR)",
         "INSERT INTO keywords VALUES (1,'Site','s','','https://s.example/?q={searchTerms}',"
         "'windows-1252;UTF-8','')",
         "INSERT INTO keywords VALUES (2,'Post','p','','https://p.example/','',"
         "'q={searchTerms},x=1')",
         "INSERT INTO keywords VALUES (3,'G','g','','{google:baseURL}?q={searchTerms}','','')"});
}

// Keyword d points at place 1, which also has a bookmark (fk 1) with a title. Keyword p points at
// place 2 and carries post_data, so both the plain path and the POST path are in the seed.
QByteArray PlacesSeed(const QString& path) {
    return DatabaseSeed(
        path, {"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
               "LONGVARCHAR)",
               "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT "
               "UNIQUE, place_id INTEGER, post_data TEXT)",
               "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
               "parent INTEGER, position INTEGER, title LONGVARCHAR)",
               "INSERT INTO moz_places VALUES (1,'https://d.example/?w=%s','Dict')",
               "INSERT INTO moz_places VALUES (2,'https://p.example/','Post')",
               "INSERT INTO moz_keywords VALUES (1,'d',1,NULL)",
               "INSERT INTO moz_keywords VALUES (2,'p',2,'q=%s&l=en')",
               "INSERT INTO moz_bookmarks VALUES (1,1,1,3,0,'Dictionary')"});
}

// Applies 1 to 8 random edits per call, drawn from a Mersenne Twister. A given seed therefore
// always yields the same sequence of inputs.
class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    // Returns a uniform value in 0..n-1, and 0 for any n of 0 or below, so callers need no guard
    // for empty data.
    int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Takes the data by value: the caller's seed stays intact and a damaged copy is returned.
    QByteArray Mutate(QByteArray data) {
        const int count = 1 + Below(8);
        for (int i = 0; i < count; ++i) {
            // `at` may equal the size, so cuts and inserts can land at the very end. Byte edits
            // wrap with `at % size`: for a size of 10 and an `at` of 10, byte 0 is changed.
            const int at = Below(static_cast<int>(data.size()) + 1);
            switch (Below(7)) {
                case 0:  // flip a bit
                    if (!data.isEmpty()) data[at % data.size()] ^= char(1 << Below(8));
                    break;
                case 1:  // an interesting byte
                    if (!data.isEmpty()) {
                        static const char bytes[] = {0, '\x7f', '\x80', '\xff', '{', '"', '%'};
                        data[at % data.size()] = bytes[Below(sizeof bytes)];
                    }
                    break;
                case 2:  // cut the end
                    data.truncate(at);
                    break;
                case 3:  // remove a run
                    data.remove(at, 1 + Below(64));
                    break;
                case 4:  // repeat a run
                    // The source offset is below the size and the length is 1..64; mid stops at
                    // the end of the data. On empty data both are 0 and nothing is inserted.
                    data.insert(at, data.mid(Below(static_cast<int>(data.size())), 1 + Below(64)));
                    break;
                case 5:  // random bytes
                    for (int n = Below(16); n > 0; --n) data.insert(at, char(Below(256)));
                    break;
                case 6:  // a big little-endian number
                    // Runs only when four bytes fit from `at`. With 10 bytes, an `at` of 6
                    // overwrites bytes 6..9, while an `at` of 7 leaves the data as it is.
                    if (data.size() >= at + 4) {
                        // A shift of 0 gives 0xffffffff, 1 gives 0x7fffffff and 31 gives 1. The
                        // four bytes are copied in host byte order.
                        const quint32 value = 0xffffffffu >> Below(32);
                        std::memcpy(data.data() + at, &value, 4);
                    }
                    break;
            }
        }
        return data;
    }

private:
    std::mt19937 random_;
};

// What the dialog does with every engine a reader gives.
std::size_t Consume(const kv::ImportSource& source) {
    // Only engines that ForeignEngineError passes are converted. Their data1 sizes are summed into
    // a value that main prints, so the conversion always has a visible result.
    std::size_t stored = 0;
    for (const kv::ForeignEngine& engine : source.engines)
        if (kv::ForeignEngineError(engine).isEmpty())
            stored += static_cast<std::size_t>(kv::ToEngineFields(engine, {}).data1.size());
    return stored;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mozlz4|webdata|places> <seconds> [seed]\n", argv[0]);
        return 2;
    }
#if defined(__SANITIZE_ADDRESS__)
    // When the address sanitizer reports and ends the process, this writes the current input to
    // import-fuzz-crash.bin first.
    __sanitizer_set_death_callback(SaveCurrentInput);
#endif
    const QByteArray target = argv[1];
    // atoll gives 0 for a non-number; the limit is then 0 ms and the loop does not run.
    const qint64 limitMs = std::atoll(argv[2]) * 1000;
    // The default seed of 1 makes runs repeatable. Passing the same seed replays the same inputs.
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoll(argv[3])) : 1;
    Mutator mutator(seed);
    // The seed database and each run's input file live in this folder, which is removed when main
    // returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));

    QByteArray seedInput;
    if (target == "mozlz4")
        seedInput = kSearchJson;
    else if (target == "webdata")
        seedInput = WebDataSeed(dir.filePath(QStringLiteral("seed")));
    else if (target == "places")
        seedInput = PlacesSeed(dir.filePath(QStringLiteral("seed")));
    else
        return 2;

    QElapsedTimer timer;
    timer.start();
    long long runs = 0, failed = 0, engines = 0;
    std::size_t sink = 0;
    while (timer.elapsed() < limitMs) {
        kv::ImportSource source;
        if (target == "mozlz4") {
            // Half the time the JSON is damaged and packed well, half the packed file itself.
            g_current = runs % 2 ? mutator.Mutate(kv::PackMozLz4(seedInput))
                                 : kv::PackMozLz4(mutator.Mutate(seedInput));
            // Odd runs damage the packed file itself, such as its header and size fields. Even
            // runs pack damaged JSON correctly, so the damage reaches the JSON parser.
            kv::ReadFirefoxSearchSettings(g_current, &source);
        } else {
            g_current = mutator.Mutate(seedInput);
            QFile file(path);
            // An input that cannot be written ends the run with exit code 1 rather than fuzzing a
            // stale file.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
            file.write(g_current);
            file.close();
            if (target == "webdata")
                kv::ReadChromiumKeywords(path, &source);
            else
                kv::ReadFirefoxKeywords(path, &source);
        }
        sink += Consume(source);
        // Counts runs where the reader set an error, as opposed to runs that simply yielded no
        // engines.
        failed += source.error.isEmpty() ? 0 : 1;
        engines += static_cast<long long>(source.engines.size());
        ++runs;
    }
    // Only sink modulo 10 is printed; the value itself means nothing.
    std::printf("%s: %lld runs in %.1f s, %lld refused with a problem, %lld engines read (%zu)\n",
                target.constData(), runs, timer.elapsed() / 1000.0, failed, engines, sink % 10);
    return 0;
}
