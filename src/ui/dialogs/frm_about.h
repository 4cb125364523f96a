#pragma once

#include "ui/widgets/link.h"

#include <QDialog>

namespace kv {

// The About box: product name, version, the maker's rights notice and two contact links
// (web site and support mail) whose addresses come from maker_addresses.h, read afresh each
// time a box is made.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `opener` opens the links; see Link::SetOpener.
    explicit frmAbout(LinkOpener opener, QWidget* parent = nullptr);

    // Makes a box that deletes itself when closed and shows it, modeless.
    static frmAbout* ShowNew(LinkOpener opener, QWidget* parent = nullptr);
};

}  // namespace kv
