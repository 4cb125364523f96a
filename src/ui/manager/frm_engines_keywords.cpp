/*
 * Keeps the keywords field under the engine list in step with the selected engine and writes what
 * the user types there back to the store. ShowKeywords fills the field from the catalogue and
 * notes in keywordsId_ which engine it shows. SaveKeywords runs when editing finishes, or when the
 * selection moves away from a modified field; it normalises the text, drops keywords another
 * engine holds, and updates the engine through the engine model. The field's modified flag marks
 * typing not yet kept, and it is cleared before anything that could show the field again.
 */
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/manager/frm_engines.h"
#include "ui/widgets/ui_log.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv {

// The frame must already have a QVBoxLayout, because the cast below takes that for granted. The
// row is added last, under whatever the frame already holds.
void frmEngines::BuildKeywordsField(QGroupBox* frame) {
    auto* row = new QWidget(frame);
    row->setObjectName(QStringLiteral("pctKeywords"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* label = new QLabel(QStringLiteral("&Keywords:"), row);
    label->setObjectName(QStringLiteral("lblKeywords"));
    txtKeywords_ = new QLineEdit(row);
    txtKeywords_->setObjectName(QStringLiteral("txtKeywords"));
    txtKeywords_->setToolTip(
        QStringLiteral("Words that pick this search when typed before the search words, such "
                       "as \"w\" in \"w cats\". Separate them with spaces."));
    // The buddy makes the label's Alt+K mnemonic move the focus into the field.
    label->setBuddy(txtKeywords_);
    layout->addWidget(label);
    layout->addWidget(txtKeywords_, 1);
    static_cast<QVBoxLayout*>(frame->layout())->addWidget(row);
    // Enter, or leaving the field, keeps what was typed.
    connect(txtKeywords_, &QLineEdit::editingFinished, this, &frmEngines::SaveKeywords);
}

void frmEngines::ShowKeywords() {
    if (!txtKeywords_) return;
    const int id = SelectedId();
    // While the user has typed something, a refresh for the same engine leaves the text alone. For
    // a different engine, SaveKeywords keeps the typing and then, through its own ShowKeywords
    // call, shows the new selection.
    if (txtKeywords_->isModified()) {
        if (id == keywordsId_) return;
        // Another engine is selected while the field still holds the last one's keywords.
        SaveKeywords();
        return;
    }
    keywordsId_ = id;
    QString text;
    if (id != 0)
        if (const std::optional<EngineRecord> engine = store_.Catalogue().Engine(id))
            text = EngineKeywords(engine->fields.data2).join(QLatin1Char(' '));
    // Disabled when nothing is selected, because there would be no engine to keep keywords on.
    txtKeywords_->setEnabled(id != 0);
    if (txtKeywords_->text() != text) txtKeywords_->setText(text);
    txtKeywords_->setModified(false);
}

void frmEngines::SaveKeywords() {
    // Clearing the modified flag first makes a second editingFinished (Enter, then leaving the
    // field) and the ShowKeywords calls below return at once instead of saving again.
    if (keywordsId_ == 0 || !txtKeywords_->isModified()) return;
    txtKeywords_->setModified(false);
    const int id = keywordsId_;
    EngineCatalogue& catalogue = store_.Catalogue();
    const std::optional<EngineRecord> engine = catalogue.Engine(id);
    if (!engine) {
        // Gone meanwhile (removed elsewhere): there is nothing to keep the keywords on.
        ShowKeywords();
        return;
    }
    // Keywords another engine already has are taken out of wanted and named for the user. If "w
    // wiki" is typed and the engine "Dict" has "w", only "wiki" stays wanted, and taken gets
    // "\"w\" (Dict)".
    QStringList wanted = NormalKeywords({txtKeywords_->text()});
    // A keyword picks one engine only; another engine's stays with it.
    QStringList taken;
    for (const ListedEngine& other : catalogue.EnginesByOrder()) {
        if (other.id == id) continue;
        const std::optional<EngineRecord> record = catalogue.Engine(other.id);
        if (!record) continue;
        for (const QString& keyword : EngineKeywords(record->fields.data2)) {
            // removeAll returns how many copies it removed; 0 means this keyword was not wanted,
            // so nothing is reported.
            if (!wanted.removeAll(keyword)) continue;
            taken << QStringLiteral("\"%1\" (%2)").arg(keyword, other.name);
        }
    }
    // When the kept keywords equal the stored ones, nothing is written.
    if (wanted != EngineKeywords(engine->fields.data2)) {
        const EngineFields& fields = engine->fields;
        // The store tells the user when it refuses the change.
        if (!lists_.UpdateEngineRecord(id, fields.name, fields.data1,
                                       WithEngineKeywords(fields.data2, wanted), fields.postMethod,
                                       fields.icon))
            qCWarning(lcUi) << "Keywords of engine" << id << "not kept";
    }
    // The field shows what was kept.
    if (keywordsId_ == id) {
        // Resetting the ID makes ShowKeywords read the field afresh from the store for whatever is
        // selected now, so the field shows the keywords as stored rather than as typed.
        keywordsId_ = 0;
        ShowKeywords();
    }
    // Shown after the field is refreshed, so the user sees the kept keywords beside the message.
    if (!taken.isEmpty() && warning_)
        warning_(QStringLiteral("These keywords already pick another search and were not given "
                                "to '%1': %2.")
                     .arg(engine->fields.name, taken.join(QStringLiteral(", "))));
}

}  // namespace kv
