#pragma once

namespace Zv {
class DbError;
}

namespace Zv::Ui {

// Shows a server failure as the administration screens do: the error text, " - " and the number.
void showServerError(const DbError &error);

} // namespace Zv::Ui
