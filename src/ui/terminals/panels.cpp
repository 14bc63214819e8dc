// The two registration panels in the main window: one of them open at a time.
#include "session/mainmod.h"
#include "ui/app/wmenu.h"
#include "ui/clock/clockservices.h"
#include "ui/common/menuregistry.h"
#include "ui/terminals/frmmensagens.h"
#include "ui/terminals/frmpainel.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace Zv::Terminals {
namespace {

// The panel of the item, or nothing (and the reason shown) while the other panel is open.
template <class Panel, class Other>
QWidget *openExclusive(const QString &refusal)
{
    if (qobject_cast<Other *>(PainelRegistos::openPanel())) {
        mainMod().showMessage(MessageKind::Warning, refusal);
        return nullptr;
    }
    return new Panel;
}

const Ui::MenuRegistration general(QStringLiteral("mnuPainelRegistos"), [] {
    return openExclusive<FrmMensagens, FrmPainel>(Clock::kPainelNacAberto);
});
const Ui::MenuRegistration nac(QStringLiteral("mnuPainelNac"), [] {
    return openExclusive<FrmPainel, FrmMensagens>(Clock::kPainelGeralAberto);
});

// A clock station asked to (the "S" of its command line) opens the access-manager panel beside the
// time clock after each punch; the clock stays in front for the next employee.
const Ui::MainWindowHookRegistration clockPanel(
    QStringLiteral("clockOpensNacPanel"),
    {[](Ui::WMenu &window) {
         const MainMod &state = mainMod();
         if (!state.clockMode || !state.clockOpensNacPanel || state.clockType != QLatin1String("0")) {
             Clock::clockServices().punched = nullptr;
             return;
         }
         QPointer<Ui::WMenu> menu(&window);
         Clock::clockServices().punched = [menu] {
             if (!menu || PainelRegistos::openPanel())
                 return;
             QMdiSubWindow *clock = menu->workspace()->activeSubWindow();
             menu->openScreen(new FrmPainel);
             if (clock)
                 menu->workspace()->setActiveSubWindow(clock);
         };
     },
     [](Ui::WMenu &) {
         Clock::clockServices().punched = nullptr;
         return true;
     }});

} // namespace
} // namespace Zv::Terminals
