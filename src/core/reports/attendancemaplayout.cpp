// The attendance map on the page: header, the grid of days against map columns with its
// right-hand block of the day's hours, the week lines, the employee's and the grand totals.
#include "reports/attendancemap.h"

#include "reports/hourstext.h"

#include <algorithm>

namespace Zv::Reports {

namespace {

// Measurements are in millimetres, matching the 10 mm margins and the 190 or 277 mm printable
// width. kJump is the line height.
constexpr double kLeft = 10;
constexpr double kJump = 3.9;
constexpr double kDia = 8;      // the day column
constexpr double kTotal = 15;   // each column of the day's hours
constexpr double kTitulos = 7;  // the row of column titles
constexpr double kValor = 80;   // right edge of a total's value, from the left margin

// Map columns across a page: up to 3 upright, up to 6 across; more go on a further page.
int colunasPorPagina(bool paisagem)
{
    return paisagem ? 6 : 3;
}

class Mapa
{
public:
    // The orientation is decided once for the whole listing from the widest sheet: any sheet with
    // more than 3 columns makes every page landscape. sub is half a map column (E or S): the width
    // left after the day column and the two hour columns, split in two per column. Upright this
    // gives (190 − 8 − 30) / 6 ≈ 25.33 mm, and landscape (277 − 38) / 12 ≈ 19.92 mm.
    Mapa(cPrinter &printer, const MapaListagem &l) : p(printer), l(l), s(l.selecao)
    {
        std::size_t maior = 0;
        for (const MapaFolha &f : l.folhas)
            maior = std::max<std::size_t>(maior, f.colunas.size());
        paisagem = int(maior) > colunasPorPagina(false);
        largura = paisagem ? 277 : 190;
        porPagina = colunasPorPagina(paisagem);
        sub = (largura - kDia - 2 * kTotal) / (2 * porPagina);
        // The month is zero-padded for the headers, e.g. 3 becomes "03".
        mes = QStringLiteral("%1").arg(s.mes, 2, 10, QLatin1Char('0'));
        fonte = s.legal ? QStringLiteral("Arial") : QStringLiteral("Times New Roman");
    }

    // Each new page's header is drawn from the PageBegin signal, and the lambda captures this.
    // atual is set before Init so that a header drawn for the first page has an employee to name.
    // The connection is dropped after Show, so it does not outlive this object.
    bool imprime(cPrinter::Output output)
    {
        p.SetMargens(10, 10, 10, 10);
        p.PFont(fonte, 8);
        p.setJumpLine(kJump);
        p.setPrintPageNumbers(true);
        const QMetaObject::Connection begin =
            QObject::connect(&p, &cPrinter::PageBegin, [this] { cabecalho(); });
        if (!l.folhas.empty())
            atual = &l.folhas.front();
        p.Init(s.legal ? kMapaLegalTitulo : kMapaTitulo, paisagem ? QStringLiteral("L") : QStringLiteral("P"), 9);
        // The grand totals sum every sheet, but only the compact map prints them.
        Decimal4 trabalhaveis, trabalhadas, extra;
        for (std::size_t i = 0; i < l.folhas.size(); ++i) {
            const MapaFolha &f = l.folhas[i];
            atual = &f;
            // The legal map is one employee's document: each starts its own page.
            if (i > 0 && (s.legal || s.quebraEmpregado))
                p.PNP();
            folha(f);
            trabalhaveis += f.trabalhaveis;
            trabalhadas += f.trabalhadas;
            extra += f.extra;
        }
        if (!s.legal) {
            // Room for the gap and the grand totals is reserved first, so the totals are not split
            // across pages.
            p.EnsureSpace(5 * kJump);
            p.MY(p.M() + kJump / 2);
            total(QStringLiteral("Total Geral de Horas Trabalhaveis: "), trabalhaveis, true);
            total(QStringLiteral("Total Geral de Horas Trabalhadas: "), trabalhadas, true);
            total(QStringLiteral("Total Geral de Horas Extra: "), extra, true);
            total(QStringLiteral("Total Geral Trabalhado: "), trabalhadas + extra, true);
        }
        const bool shown = p.Show(output);
        QObject::disconnect(begin);
        return shown;
    }

private:
    QString nomeEmpregado(const MapaFolha &f) const
    {
        const QString codigo = s.codigoExport ? f.empregado.codigoExport : f.empregado.codigo;
        return codigo + QStringLiteral(" - ") + f.empregado.nome;
    }

    void cabecalho()
    {
        // The legal header names the current employee on every page, because each of its pages
        // belongs to one employee. The compact header prints the filter descriptions instead. Both
        // end with a rule and place the cursor below it.
        const double centro = kLeft + largura / 2;
        const double direita = kLeft + largura / 2;
        const QString ano = QString::number(s.ano);
        if (s.legal) {
            p.c(kMapaLegalTitulo, centro, 10, {.size = 13, .bold = true});
            p.L(QStringLiteral("Empregado: ") + (atual ? nomeEmpregado(*atual) : QString()), kLeft, 18,
                {.size = 10});
            p.L(QStringLiteral("Período: ") + mes + QStringLiteral("/") + ano, direita, 18, {.size = 10});
            p.PLine(kLeft, 23, kLeft + largura, 23);
            p.MY(25);
            return;
        }
        p.c(kMapaTitulo, centro, 10, {.size = 13, .bold = true});
        p.L(QStringLiteral("Estabelecimento: ") + l.estabelecimento, kLeft, 17.5);
        p.L(QStringLiteral("Departamento: ") + l.departamento, direita, 17.5);
        p.L(QStringLiteral("Secção: ") + l.seccao, kLeft, 21.5);
        p.L(QStringLiteral("Empregado: ") + l.empregado, direita, 21.5);
        p.L(QStringLiteral("Período : ") + mes + QStringLiteral(" / ") + ano, kLeft, 25.5);
        p.PLine(kLeft, 30, kLeft + largura, 30);
        p.MY(32);
    }

    // The employee's line (compact map) and the grid's two header rows.
    void topoDaGrelha(const MapaFolha &f, int primeira, int ultima, bool totais)
    {
        // Only the compact map names the employee above the grid, since the legal header already
        // does.
        if (!s.legal) {
            p.L(nomeEmpregado(f), kLeft, p.M(), {.size = 9, .bold = true});
            p.MY(p.M() + 0.5);
        }
        double y = p.M();
        double x = kLeft + kDia;
        p.PFont(fonte, 7);
        // Each title is fitted into its column's box, 2·sub wide and kTitulos high, for the
        // columns of this block only.
        for (int c = primeira; c < ultima; ++c) {
            p.FitMemoToHole(f.colunas.at(c), x, y, 2 * sub, kTitulos, Align::Center);
            x += 2 * sub;
        }
        p.PFont(fonte, 8);
        // The heading for the day's hours appears only on the last block of columns, matching
        // linhaDaGrelha.
        if (totais)
            p.c(QStringLiteral("Totais / Dia"), x + kTotal, y + 2, {.bold = true});
        y += kTitulos;
        const TextOptions bold{.bold = true};
        p.c(QStringLiteral("Dia"), kLeft + kDia / 2, y, bold);
        x = kLeft + kDia;
        for (int c = primeira; c < ultima; ++c) {
            p.c(QStringLiteral("E:"), x + sub / 2, y, bold);
            p.c(QStringLiteral("S:"), x + sub * 1.5, y, bold);
            x += 2 * sub;
        }
        if (totais) {
            p.c(QStringLiteral("Trab."), x + kTotal / 2, y, bold);
            p.c(QStringLiteral("Extra"), x + kTotal * 1.5, y, bold);
        }
        const double fim = x + (totais ? 2 * kTotal : 0);
        p.PLine(kLeft, y + kJump, fim, y + kJump);
        p.MY(y + kJump + 0.6);
    }

    void folha(const MapaFolha &f)
    {
        // The columns are split into blocks of porPagina. n = 0 still gives one block, so the days
        // and totals still print. E.g. 7 columns across a landscape page (6 per page) give blocks
        // 0–5 and 6, with the day's hours only beside the last block.
        const int n = int(f.colunas.size());
        const int blocos = std::max(1, (n + porPagina - 1) / porPagina);
        for (int b = 0; b < blocos; ++b) {
            const int primeira = b * porPagina, ultima = std::min(n, primeira + porPagina);
            const bool totais = b == blocos - 1;
            // Columns that do not fit across continue on a further page, the days repeated.
            if (b > 0)
                p.PNP();
            // Reserves the whole grid's height but at most 60 mm. A short grid is then not split
            // from its header, and a long one still starts on the current page.
            const double altura = (f.linhas.size() + 2) * kJump + kTitulos;
            p.EnsureSpace(std::min(altura, 60.0));
            topoDaGrelha(f, primeira, ultima, totais);
            for (const MapaLinha &linha : f.linhas) {
                // When reserving a line moves to a new page, the grid headers are repeated there
                // before the line.
                const int pagina = p.Page();
                p.EnsureSpace(kJump);
                if (p.Page() != pagina)
                    topoDaGrelha(f, primeira, ultima, totais);
                linhaDaGrelha(linha, primeira, ultima, totais);
            }
        }
        p.MY(p.M() + kJump / 2);
        p.EnsureSpace(4 * kJump);
        // Legal sheets end with their totals and the absence summary. Compact sheets add the
        // worked-plus-extra line instead.
        if (s.legal) {
            total(QStringLiteral("Total Horas Trabalháveis:"), f.trabalhaveis);
            total(QStringLiteral("Total Horas Trabalhadas:"), f.trabalhadas);
            total(QStringLiteral("Total Horas Extra:"), f.extra);
            resumo(f);
        } else {
            total(QStringLiteral("Total de Horas Trabalhaveis: "), f.trabalhaveis);
            total(QStringLiteral("Total de Horas Trabalhadas: "), f.trabalhadas);
            total(QStringLiteral("Total de Horas Extra: "), f.extra);
            total(QStringLiteral("Total Trabalhado: "), f.trabalhadas + f.extra);
        }
        p.MY(p.M() + kJump);
    }

    void linhaDaGrelha(const MapaLinha &linha, int primeira, int ultima, bool totais)
    {
        const double y = p.M();
        double x = kLeft + kDia;
        // fim is the right edge of this block: its columns, plus the two hour columns on the last
        // block.
        const double fim = x + (ultima - primeira) * 2 * sub + (totais ? 2 * kTotal : 0);
        if (linha.semana) {
            p.PFill(QColor(232, 232, 232));
            p.PBox(kLeft, y - 0.3, fim, y + kJump - 0.3);
            p.PFill(QColor());
            p.L(QStringLiteral("Totais / Semana"), kLeft + 1, y, {.bold = true});
            // On a week line x skips every column of the block, so the sums land under the hour
            // columns.
            x += (ultima - primeira) * 2 * sub;
        } else {
            p.c(QString::number(linha.data.day()), kLeft + kDia / 2, y);
            for (int c = primeira; c < ultima; ++c) {
                const MapaCelula &cell = linha.celulas.at(c);
                if (cell.marca) {
                    // A marker is centred over both halves of the cell at x + sub, not under "E:".
                    p.c(cell.entrada, x + sub, y);
                } else {
                    // Empty halves are left out: a month's map of a company is mostly blank cells.
                    if (!cell.entrada.isEmpty())
                        p.c(cell.entrada, x + sub / 2, y);
                    if (!cell.saida.isEmpty())
                        p.c(cell.saida, x + sub * 1.5, y);
                }
                x += 2 * sub;
            }
        }
        if (totais) {
            // Day lines leave hours of zero blank; week lines always show their sums.
            const auto horas = [&](Decimal4 v, double direita) {
                if (linha.semana || !v.isZero())
                    p.r(textoHoras(v, s.horasDecimais), direita - 1, y, {.bold = linha.semana});
            };
            horas(linha.trabalhadas, x + kTotal);
            horas(linha.extra, x + 2 * kTotal);
        }
        // The rule under each line spans the same width as the shading, then the cursor moves down
        // one line.
        p.PLine(kLeft, y + kJump - 0.3, fim, y + kJump - 0.3);
        p.MY(y + kJump);
    }

    void total(const QString &rotulo, Decimal4 valor, bool negrito = false)
    {
        const double y = p.M();
        p.L(rotulo, kLeft, y, {.bold = negrito});
        // The value is right-aligned kValor mm from the left margin, so the totals of a sheet line
        // up in one column.
        p.r(textoHoras(valor, s.horasDecimais), kLeft + kValor, y, {.bold = negrito});
    }

    // The legal map's absence summary: each code with the days it covers in the month.
    void resumo(const MapaFolha &f)
    {
        p.MY(p.M() + kJump / 2);
        // Room for the heading, its rule and every code is reserved before printing.
        p.EnsureSpace((f.ausencias.size() + 2) * kJump);
        double y = p.M();
        const TextOptions bold{.bold = true};
        p.L(QStringLiteral("Cód."), kLeft, y, bold);
        p.L(QStringLiteral("Descrição"), kLeft + 14, y, bold);
        p.r(QStringLiteral("Quantidade"), kLeft + kValor, y, bold);
        p.PLine(kLeft, y + kJump - 0.3, kLeft + kValor, y + kJump - 0.3);
        for (const MapaAusencia &a : f.ausencias) {
            y = p.M();
            p.L(a.codigo, kLeft, y);
            p.L(a.descricao, kLeft + 14, y);
            p.r(QString::number(a.quantidade), kLeft + kValor, y);
        }
    }

    cPrinter &p;
    const MapaListagem &l;
    const MapaSelecao &s;
    // The sheet being printed, which the header callback reads. It is null only until imprime sets
    // it.
    const MapaFolha *atual = nullptr;
    bool paisagem = false;
    // These defaults are overwritten by the constructor from the listing's widest sheet.
    double largura = 190, sub = 25;
    int porPagina = 3;
    QString mes, fonte;
};

} // namespace

bool printMapa(cPrinter &printer, const MapaListagem &listagem, cPrinter::Output output)
{
    return Mapa(printer, listagem).imprime(output);
}

} // namespace Zv::Reports
