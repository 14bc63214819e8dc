#pragma once

#include "schedules/shifttemplate.h"
#include "ui/tables/recordscreen.h"

class QCheckBox;
class QGroupBox;
class QTreeWidget;

namespace Zv {
class TimeEdit;
class IntegerEdit;
}

namespace Zv::Ui {

class cPesqTabelas;

// The shift template editor (frmTabTemplatesTurnosIns): code, description, how the template
// places its periods (fixed weekdays, alternating days, weekdays per period) with the controls
// each way needs, and the period list.
class FrmTabTemplatesTurnosIns : public TableRecordScreen
{
    Q_OBJECT
public:
    FrmTabTemplatesTurnosIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    bool save() override;

    QTreeWidget *periodList() const { return m_list; }
    const QList<Schedules::TemplatePeriod> &periods() const { return m_periods; }
    Schedules::TemplateKind kind() const;
    // cmdAdicionarPeriodo: the period of the entry fields, after its checks.
    void addPeriod();
    // cmdEliminarPeriodo: the selected periods go.
    void deletePeriods();
    // cmdCarregar: after "Pretende Carregar a Selecção?", the chosen template's way of placing
    // and periods become the starting point.
    void loadOther();

protected:
    Tables::SaveResult store(const QSqlDatabase &db, const QVariantMap &values) override;
    QString title() const override;
    void loaded(const QVariantMap &record) override;

private:
    void refreshList();
    void showKind();

    QList<Schedules::TemplatePeriod> m_periods;
    QGroupBox *m_fixedDays = nullptr;
    QGroupBox *m_alternating = nullptr;
    QGroupBox *m_periodDays = nullptr;
    TimeEdit *m_horaIni = nullptr;
    TimeEdit *m_horaFim = nullptr;
    QLineEdit *m_descPeriodo = nullptr;
    IntegerEdit *m_atraso = nullptr;
    IntegerEdit *m_intervalo = nullptr;
    QList<QCheckBox *> m_days; // Monday first
    CodeEdit *m_other = nullptr;
    cPesqTabelas *m_otherLookup = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace Zv::Ui
