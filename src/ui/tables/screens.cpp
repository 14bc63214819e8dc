/*
 * Chooses, creates and opens the record screen of a table, and creates a table's list screen from
 * its definition. A record screen comes from one of four sources: a fixed class for the table
 * names "Empregados" and "TemplatesImportacao", a factory registered by table name, or the generic
 * TableRecordScreen built from the definition's fields. Every branch then goes through the same
 * path: the screen is made application-modal and loaded, and it is shown only when the load
 * succeeds.
 */
#include "ui/tables/tablelist.h"

#include "ui/tables/frmtabempregadosins.h"
#include "ui/tables/frmtabtemplatesimpempregadosins.h"
#include "ui/tables/recordscreen.h"

#include <QHash>

namespace Zv::Ui {

namespace {
QHash<QString, RecordScreenFactory> &registeredScreens()
{
    // A function-local static is built on first use, so registrations made by other files' static
    // initializers find it constructed whatever their initialization order.
    static QHash<QString, RecordScreenFactory> screens;
    return screens;
}
} // namespace

RecordScreenRegistration::RecordScreenRegistration(const QString &table, RecordScreenFactory factory)
{
    // QHash::insert replaces any earlier factory for the same table name, so the last registration
    // wins.
    registeredScreens().insert(table, std::move(factory));
}

RecordScreen *openRecordScreen(const Tables::TableDef &def, Tables::Mode mode,
                               const Tables::ListRow &row, QWidget *parent)
{
    RecordScreen *screen = nullptr;
    const QString &table = def.table;
    // "Empregados" is tested before the registry, so a factory registered under that name is never
    // used; "TemplatesImportacao" is tested after it, so a registered factory takes precedence
    // there.
    if (table == QLatin1String("Empregados")) {
        screen = new FrmTabEmpregadosIns(mode, row.numRegisto, parent);
    } else if (const RecordScreenFactory factory = registeredScreens().value(table)) {
        screen = factory(mode, row, parent);
    } else if (table == QLatin1String("TemplatesImportacao")) {
        screen = new FrmTabTemplatesImpEmpregadosIns(mode, row.numRegisto, parent);
    } else {
        auto *generic = new TableRecordScreen(def, mode, row.numRegisto, parent);
        generic->build(def.fields);
        screen = generic;
    }
    // A dialog of its own, over the main window.
    screen->setWindowFlag(Qt::Dialog);
    screen->setWindowModality(Qt::ApplicationModal);
    // A failed load means the row is gone; the screen is deleted unshown and the caller gets
    // nullptr.
    if (!screen->load()) {
        delete screen;
        return nullptr;
    }
    screen->show();
    return screen;
}

TableListScreen *createListScreen(const QString &table, QWidget *parent)
{
    const Tables::TableDef *def = Tables::definition(table);
    // An unknown table name gives nullptr.
    return def ? new TableListScreen(*def, parent) : nullptr;
}

} // namespace Zv::Ui
