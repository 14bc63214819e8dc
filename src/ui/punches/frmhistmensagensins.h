#pragma once

#include "ui/tables/recordscreen.h"

namespace Zv::Ui {

class FieldSet;

// A message's record (frmHistMensagensIns) in its modes "N", "A" and "V": sender, addressing,
// the window it is shown in, how often, whether it may be inhibited, and its text.
class FrmHistMensagensIns : public RecordScreen
{
    Q_OBJECT
public:
    FrmHistMensagensIns(Tables::Mode mode, qint64 numRegisto = 0, QWidget *parent = nullptr);

    FieldSet *fields() const { return m_fields; }
    bool load() override;
    bool save() override;

private:
    FieldSet *m_fields = nullptr;
};

} // namespace Zv::Ui
