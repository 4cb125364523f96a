#pragma once

// The text of a small OpenSearch description file, as a test writes one for import. Header-only.
#include <QString>

namespace kvtest {

inline QString OpenSearchFile(const QString& name, const QString& address,
                              const QString& charset = {}) {
    QString xml =
        "<?xml version=\"1.0\"?>\n<OpenSearchDescription "
        "xmlns=\"http://a9.com/-/spec/opensearch/1.1/\">\n  <ShortName>" +
        name.toHtmlEscaped() + "</ShortName>\n";
    if (!charset.isEmpty()) xml += "  <InputEncoding>" + charset + "</InputEncoding>\n";
    return xml + "  <Url type=\"text/html\" template=\"" + address.toHtmlEscaped() +
           "\"/>\n</OpenSearchDescription>\n";
}

}  // namespace kvtest
