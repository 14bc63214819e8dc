#pragma once

#include <QWidget>

namespace Zv::Ui {

// The background picture of the main window: it fills the workspace behind the screens.
class FrmImagem : public QWidget
{
    Q_OBJECT
public:
    explicit FrmImagem(QWidget *workspace);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace Zv::Ui
