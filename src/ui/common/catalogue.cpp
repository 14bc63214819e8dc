/*
 * Keeps the map of extra screens that static CatalogueRegistration objects fill, and rebuilds the
 * access-rights base set from that map plus the caller's screens and actions. rebuildCatalogue
 * silences the session's message and alert hooks, creates the program row, registers each screen,
 * then registers each action.
 */
#include "catalogue.h"

#include "session/mainmod.h"
#include "users/accessrights.h"

#include "ui/common/rights.h"

#include <QWidget>
#include <memory>

namespace Zv::Ui {

// A function-local static, so registrations made from other files' static initializers find the
// map ready in any initialization order.
std::map<QString, std::function<QWidget *()>> &catalogueScreens()
{
    static std::map<QString, std::function<QWidget *()>> screens;
    return screens;
}

int rebuildCatalogue(CSql &sql, const QList<std::function<QWidget *()>> &screens,
                     const QList<QPair<QString, QString>> &actions)
{
    MainMod &state = mainMod();
    // A screen built only to be read must not talk to the user.
    struct Quiet
    {
        MainMod &state;
        decltype(MainMod::message) message = state.message;
        decltype(MainMod::alert) alert = state.alert;
        ~Quiet()
        {
            state.message = message;
            state.alert = alert;
        }
    } quiet{state};
    state.message = [](MessageKind, const QString &, const QString &) {};
    // Any alert is answered with the number of its buttons, which is the last button.
    state.alert = [](const QString &, const QStringList &buttons) { return int(buttons.size()); };

    EDiv::AccCreateAPP(sql, Access::kBaseLogin, Access::kBaseCompany);
    int registered = 0;
    QList<std::function<QWidget *()>> all = screens;
    // Registered screens follow the caller's; a screen in both lists is created and registered
    // twice.
    for (const auto &[form, create] : catalogueScreens())
        all << create;
    for (const auto &create : std::as_const(all)) {
        std::unique_ptr<QWidget> screen(create());
        // A null screen, or one without an object name, has no form to register under; it is
        // skipped and not counted.
        if (!screen || screen->objectName().isEmpty())
            continue;
        Rights::registerScreen(sql, screen.get());
        ++registered;
    }
    for (const auto &[name, caption] : actions) {
        EDiv::AccGetBotoes(sql, Access::kBaseLogin, Access::kBaseCompany, name,
                           Access::formKey(name), Access::stripAmpersands(caption), {});
        ++registered;
    }
    return registered;
}

} // namespace Zv::Ui
