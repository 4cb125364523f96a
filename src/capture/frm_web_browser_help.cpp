#include "capture/frm_web_browser.h"
#include "platform/capture_link/capture_log.h"
#include "platform/paths.h"
#include "settings/show_help_flag.h"
#include "ui/widgets/info_tip.h"

#include <QWebEngineView>

namespace kv {
namespace {
constexpr int kQuickHelpMs = 10000;
}

void frmWebBrowser::ShowQuickHelp() {
    const QString config = UserConfigFile();
    if (!ReadShowHelpFlag(config).show) return;
    quickHelp_->ShowOver(
        webBrowser_, QStringLiteral("Quick Help"),
        QStringLiteral("Click on the field where you usually enter search keywords. When you move "
                       "mouse across that field, it will be marked yellow (if not, then it means "
                       "that you can't select this field). When the field is selected, it will be "
                       "marked red."),
        kQuickHelpMs);
    // Once for the user, not once per window. Should the file refuse the change, the user
    // merely sees the balloon again next time.
    if (!WriteShowHelpFlag(config, false))
        qCWarning(lcCapture) << "the Quick Help will show again: its flag could not be cleared";
}

}  // namespace kv
