#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kvtest {

// POST engines' pages as they may reach the store or the browser: the page's script sends the
// form with the id "form", which need not be the first one, and a page edited by hand quotes and
// spells its attributes as it likes.
struct PostPageCase {
    const char* what;
    QString page;
    // The address that is not a web address, as the refusal names it; nothing when every form
    // of the page goes to the web.
    std::optional<QString> refused;
};

inline QString PostPageWith(const QString& forms) {
    return "<html><title>Shop</title><body onload=\"document.getElementById('form').submit();\">" +
           forms + "</body></html>";
}

inline std::vector<PostPageCase> PostPageCases() {
    const QString decoy = "<form action=\"http://search.example/decoy\"><input name=\"d\"></form>";
    return {
        {"one form to the web",
         PostPageWith("<form id=\"form\" method=\"post\" action=\"https://search.example/find\">"
                      "<input name=\"q\" value=\"x\"></form>"),
         std::nullopt},
        {"several forms, all to the web",
         PostPageWith(decoy + "<FORM ID=form METHOD=post ACTION='https://search.example/find'>"
                              "<input name=q></FORM>"),
         std::nullopt},
        {"a decoy, then javascript:",
         PostPageWith(decoy + "<form id=\"form\" action=\"javascript:alert(1)\"></form>"),
         QString("javascript:alert(1)")},
        {"a decoy, then data:",
         PostPageWith(decoy + "<form id=\"form\" action=\"data:text/html,&lt;script&gt;alert(1)"
                              "&lt;/script&gt;\"></form>"),
         QString("data:text/html,<script>alert(1)</script>")},
        {"a decoy, then vbscript: unquoted in capitals",
         PostPageWith(decoy + "<FORM id=form ACTION=vbscript:msgbox(1)></FORM>"),
         QString("vbscript:msgbox(1)")},
        {"a decoy, then javascript: spelt with a character reference",
         PostPageWith(decoy + "<form id='form' action='&#106;avascript:alert(1)'></form>"),
         QString("javascript:alert(1)")},
        {"three forms, the last to a local file",
         PostPageWith(decoy + decoy + "<form id=\"form\" action=\"file:///etc/passwd\"></form>"),
         QString("file:///etc/passwd")},
        {"a decoy, then a form without an action",
         PostPageWith(decoy + "<form id=\"form\" method=\"post\"><input name=\"q\"></form>"),
         QString("")},
        {"a button that sends the form elsewhere",
         PostPageWith("<form id=\"form\" action=\"https://search.example/find\"><button "
                      "formaction=\"javascript:alert(1)\">Go</button></form>"),
         QString("javascript:alert(1)")},
        {"no form at all", PostPageWith("<p>nothing to send</p>"), QString("")},
    };
}

}  // namespace kvtest
