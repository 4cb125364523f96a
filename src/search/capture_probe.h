#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The text a capture types into the chosen field, and how the address a page then goes to is
// turned into a search template.
namespace kv {

// Five random words of lower-case letters and digits, which no page holds by chance, joined by
// a blank, "&", "/" and "é". The words find the keywords in whatever the page sends; what stands
// between them shows how the page encodes blanks, "&", "/" and text outside ASCII.
struct CaptureProbe {
    QStringList words;

    static CaptureProbe Random();
    QString Text() const;
    // True when any of the words is in the text (in any case).
    bool IsIn(QStringView text) const;
};

struct LearnedAddress {
    // The address with the search placeholder wherever the typed text went.
    QString searchTemplate;
    // A style of keyword_encoding.h.
    QString encoding;
    // The character set the page encoded text outside ASCII in.
    QString charset;
};

// Learns a search from the address (fully encoded, as the page made it) a page went to after the
// probe was typed; empty, with the reason in *error, when the address does not hold the probe.
[[nodiscard]] std::optional<LearnedAddress> LearnSearchAddress(const QString& address,
                                                               const CaptureProbe& probe,
                                                               const QString& pageCharset,
                                                               QString* error = nullptr);

}  // namespace kv
