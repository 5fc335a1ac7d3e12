#pragma once
// The program's pictures, drawn in code so that no binary file has to travel with the sources.
#include <QPixmap>
#include <QSize>

namespace Imagens {

// The network choice window's background (509 x 436).
QPixmap FundoEscolhaRede(const QSize& ASize);
// The close button of the network choice window.
QPixmap Fechar(const QSize& ASize);
// The console's parameters button (a gear).
QPixmap Parametros(const QSize& ASize);
// The console's logo.
QPixmap Logo(const QSize& ASize);

} // namespace Imagens
