// Feeds the OpenSearch description reader random mutations of seed files for a fixed time,
// and every description it accepts through the rest of the exchange path (stored row, given
// back, written, read again). Run on demand under the sanitizer build; a crash, a sanitizer
// report or a broken invariant stops it with the input saved in the current folder.
//
//   opensearch_fuzz <seed folder> [seconds=60] [random seed=1]

#include "exchange/foreign_engine.h"
#include "exchange/opensearch_description.h"
#include "exchange/opensearch_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Pieces that steer mutations towards the reader's interesting paths.
const std::vector<QByteArray> kTokens = {
    "<!DOCTYPE OpenSearchDescription [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>",
    "<!ENTITY a \"aaaa\">",
    "&a;",
    "&amp;",
    "&#x0;",
    "&#65;",
    "<![CDATA[x]]>",
    "<?pi x?>",
    "<!-- c -->",
    "<Url type=\"text/html\" template=\"https://a.example/?q={searchTerms}\">",
    "</Url>",
    "<Param name=\"q\" value=\"{searchTerms}\"/>",
    "method=\"post\"",
    "method=\"get\"",
    "{searchTerms}",
    "{inputEncoding}",
    "{count?}",
    "{unknown}",
    "<ShortName>",
    "</ShortName>",
    "<InputEncoding>windows-1251</InputEncoding>",
    "<Image width=\"16\">",
    "</Image>",
    "data:image/png;base64,",
    "data:,%00%ff",
    "javascript:",
    "file:///",
    "http://",
    "xmlns:x=\"u\"",
    "<x:Url>",
    "\xef\xbb\xbf",
    "\xff\xfe",
    "encoding=\"windows-1251\"",
    "encoding=\"bogus\""};

// Each Next picks a seed and applies 1 to 8 edits to a copy of it. Every choice comes from one
// generator, so a random seed fixes the whole sequence.
class Mutator {
public:
    Mutator(std::vector<QByteArray> seeds, unsigned seed)
        : seeds_(std::move(seeds)), random_(seed) {}

    QByteArray Next() {
        // Requires at least one seed: with none, Below gives 0 and the index is out of range. main
        // exits before that happens.
        QByteArray input = seeds_[Below(seeds_.size())];
        const size_t steps = 1 + Below(8);
        for (size_t i = 0; i < steps; ++i) Mutate(input);
        return input;
    }

private:
    size_t Below(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
    }

    void Mutate(QByteArray& input) {
        // `at` lies in 0..size, so edits can land at the end; case 0 wraps it with a modulo.
        const qsizetype at = qsizetype(Below(size_t(input.size()) + 1));
        switch (Below(6)) {
            case 0:  // flip a byte
                // Replaces the byte with a random one rather than flipping a bit.
                if (!input.isEmpty()) input[at % input.size()] = char(Below(256));
                break;
            case 1:  // drop a run
                // Removes 0 to 63 bytes. A run that reaches past the end removes up to the end.
                input.remove(at, qsizetype(Below(64)));
                break;
            case 2:  // repeat a run
                // For "abcdef" with an `at` of 2, a length of 3 and 2 repeats, "cdecde" is
                // inserted, giving "abcdecdecdef".
                input.insert(at, input.mid(at, qsizetype(Below(64))).repeated(int(1 + Below(4))));
                break;
            case 3:  // insert a token
                input.insert(at, kTokens[Below(kTokens.size())]);
                break;
            case 4: {  // splice in part of another seed
                const QByteArray& other = seeds_[Below(seeds_.size())];
                const qsizetype from = qsizetype(Below(size_t(other.size()) + 1));
                // A `from` equal to the other seed's size takes nothing. Otherwise up to 255 bytes
                // are copied from that point.
                input.insert(at, other.mid(from, qsizetype(Below(256))));
                break;
            }
            default:  // cut the end
                // An `at` equal to the size leaves the input unchanged.
                input.truncate(at);
                break;
        }
    }

    std::vector<QByteArray> seeds_;
    std::mt19937 random_;
};

// Saves the input and aborts, so a broken invariant ends the run like a crash and the failing
// input is kept.
[[noreturn]] void Broken(const QByteArray& input, const char* what) {
    const QString path = QStringLiteral("opensearch-fuzz-failure.xml");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(input);
    std::fprintf(stderr, "invariant broken: %s (input saved to %s)\n", what, qPrintable(path));
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder> [seconds] [random seed]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 seconds = argc > 2 ? std::atoll(argv[2]) : 60;
    const unsigned randomSeed = argc > 3 ? unsigned(std::atoll(argv[3])) : 1;

    std::vector<QByteArray> seeds;
    // Only *.xml files directly in the folder are read; ones that cannot be opened are skipped.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) seeds.push_back(file.readAll());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no *.xml seeds in %s\n", argv[1]);
        return 2;
    }

    // Quiet: every refused input would otherwise log a line.
    QLoggingCategory::setFilterRules(QStringLiteral("korvalen.*=false\nqt.gui.imageio*=false"));
    Mutator mutator(seeds, randomSeed);
    QElapsedTimer clock;
    clock.start();
    qint64 runs = 0, accepted = 0, givenBack = 0, roundTripDiffers = 0;
    while (clock.elapsed() < seconds * 1000) {
        const QByteArray input = mutator.Next();
        ++runs;
        const std::optional<kv::ForeignEngine> read = kv::ReadOpenSearchDescription(input, nullptr);
        // A refused input counts as a run and nothing more.
        if (!read) continue;
        ++accepted;
        // An accepted description must also pass the engine check; otherwise the run stops with
        // the input saved.
        if (!kv::ForeignEngineError(*read).isEmpty())
            Broken(input, "an accepted engine fails ForeignEngineError");
        const kv::EngineFields fields = kv::ToEngineFields(*read, {});
        const auto back = kv::FromEngineFields(fields, nullptr);
        // Fields that cannot be given back are not written, so the round trip is not tried.
        if (!back) continue;
        ++givenBack;
        const std::optional<kv::ForeignEngine> again =
            kv::ReadOpenSearchDescription(kv::WriteOpenSearchDescription(*back), nullptr);
        const kv::EngineFields fieldsAgain =
            again ? kv::ToEngineFields(*again, {}) : kv::EngineFields{};
        // A description that is not read back, or reads back to a different data1, data2 or
        // method, counts as a difference. Differences do not stop the run.
        if (!again || fieldsAgain.data1 != fields.data1 || fieldsAgain.data2 != fields.data2 ||
            fieldsAgain.postMethod != fields.postMethod) {
            // Only the first differing input is saved; later ones are only counted.
            if (roundTripDiffers++ == 0) {
                QFile file(QStringLiteral("opensearch-fuzz-round-trip.xml"));
                if (file.open(QIODevice::WriteOnly)) file.write(input);
            }
        }
    }
    // qMax keeps the rate defined when the seconds argument is 0.
    std::printf(
        "%lld inputs in %lld s (%lld/s): %lld accepted, %lld given back, %lld round trips "
        "differ\n",
        runs, seconds, runs / qMax<qint64>(1, seconds), accepted, givenBack, roundTripDiffers);
    return 0;
}
