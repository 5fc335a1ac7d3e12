/*
 * Draws the program's pictures with QPainter, each into a pixmap of the requested size. All
 * positions and sizes are derived from that size or from fixed pixel offsets. blank gives a
 * transparent base for the images that only partly cover their area. paperPlane is shared by the
 * network-choice background and the logo. Each function is independent and returns a fresh pixmap,
 * so callers can ask for any size.
 */
#include "uImagens.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

QPixmap blank(const QSize& ASize)
{
    // A new QPixmap's contents are undefined until filled; transparency lets only the drawn shapes
    // show over the widget behind.
    QPixmap pixmap(ASize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A paper plane, the sign of a chat bot, in a box of side ASide at AOrigin.
void paperPlane(QPainter& APainter, QPointF AOrigin, qreal ASide, const QColor& AColor)
{
    // Points are fractions of ASide, so the plane fits the ASide square at AOrigin whatever its
    // size.
    QPainterPath wing;
    wing.moveTo(AOrigin + QPointF(0.05, 0.45) * ASide);
    wing.lineTo(AOrigin + QPointF(0.95, 0.08) * ASide);
    wing.lineTo(AOrigin + QPointF(0.72, 0.90) * ASide);
    wing.lineTo(AOrigin + QPointF(0.45, 0.62) * ASide);
    wing.closeSubpath();
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(AColor);
    APainter.drawPath(wing);
    // The fold triangle is drawn over the wing in a darker shade of the same colour, giving the
    // crease.
    QPainterPath fold;
    fold.moveTo(AOrigin + QPointF(0.45, 0.62) * ASide);
    fold.lineTo(AOrigin + QPointF(0.95, 0.08) * ASide);
    fold.lineTo(AOrigin + QPointF(0.40, 0.88) * ASide);
    fold.closeSubpath();
    APainter.setBrush(AColor.darker(130));
    APainter.drawPath(fold);
}

} // namespace

namespace Imagens {

QPixmap FundoEscolhaRede(const QSize& ASize)
{
    // No blank base is needed here, because the gradient below covers every pixel.
    QPixmap pixmap(ASize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, ASize.height());
    background.setColorAt(0.0, QColor(54, 63, 77));
    background.setColorAt(1.0, QColor(24, 28, 36));
    p.fillRect(pixmap.rect(), background);
    // A glossy band behind the version and the close button.
    QLinearGradient band(0, 0, 0, 56);
    band.setColorAt(0.0, QColor(120, 134, 156));
    band.setColorAt(0.5, QColor(82, 94, 114));
    band.setColorAt(1.0, QColor(60, 70, 86));
    p.fillRect(QRect(0, 0, ASize.width(), 56), band);
    p.setPen(QColor(255, 255, 255, 60));
    p.drawLine(0, 56, ASize.width(), 56);
    // Worked example at width 509: the 40-pixel plane box starts at x 232.5 and ends at 272.5, and
    // the text box below starts at 509 / 2 + 24 = 278 (integer division), leaving a small gap.
    paperPlane(p, QPointF(ASize.width() / 2.0 - 22, 8), 40, QColor(86, 170, 230));
    p.setPen(QColor(235, 240, 248));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(ASize.width() / 2 + 24, 10, 200, 36), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Varnel Telegram"));
    return pixmap;
}

QPixmap Fechar(const QSize& ASize)
{
    QPixmap pixmap = blank(ASize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Subtracting 6 leaves a 3-pixel margin on each side for the 1.5-pixel outline. For 24 x 24
    // this gives side 18 and a circle at (3, 3).
    const qreal side = std::min(ASize.width(), ASize.height()) - 6.0;
    const QRectF circle((ASize.width() - side) / 2, (ASize.height() - side) / 2, side, side);
    // The gradient centre sits up and left of the circle centre, which puts the light spot there.
    QRadialGradient glow(circle.center() - QPointF(side / 5, side / 5), side);
    glow.setColorAt(0.0, QColor(250, 110, 100));
    glow.setColorAt(1.0, QColor(170, 24, 20));
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
    p.setBrush(glow);
    p.drawEllipse(circle);
    // Each arm of the cross reaches 22% of the side from the centre, and the stroke is 11% of the
    // side with round caps. For side 18 that is about 3.96 and 1.98.
    const qreal arm = side * 0.22;
    p.setPen(QPen(Qt::white, side * 0.11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(circle.center() + QPointF(-arm, -arm), circle.center() + QPointF(arm, arm));
    p.drawLine(circle.center() + QPointF(arm, -arm), circle.center() + QPointF(-arm, arm));
    return pixmap;
}

QPixmap Parametros(const QSize& ASize)
{
    QPixmap pixmap = blank(ASize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF center(ASize.width() / 2.0, ASize.height() / 2.0);
    // The half-pixel inset keeps the 1-pixel outline inside the pixmap. For 25 x 25: outer 12,
    // inner 8.64, and a hole radius of 3.6.
    const qreal outer = std::min(ASize.width(), ASize.height()) / 2.0 - 0.5;
    const qreal inner = outer * 0.72;
    QPainterPath gear;
    const int teeth = 8;
    // 16 steps alternate between the outer and inner radius every pi/8. Each step adds two points
    // 0.2 rad either side, so tooth tops and gaps are flat arcs rather than spikes.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = i * std::numbers::pi / teeth;
        const qreal r = (i % 2 == 0) ? outer : inner;
        const QPointF a = center + QPointF(std::cos(angle - 0.2) * r, std::sin(angle - 0.2) * r);
        const QPointF b = center + QPointF(std::cos(angle + 0.2) * r, std::sin(angle + 0.2) * r);
        if (i == 0)
            gear.moveTo(a);
        else
            gear.lineTo(a);
        gear.lineTo(b);
    }
    gear.closeSubpath();
    gear.addEllipse(center, outer * 0.3, outer * 0.3);
    // Odd-even filling turns the added inner circle into a hole in the gear.
    gear.setFillRule(Qt::OddEvenFill);
    QLinearGradient metal(0, 0, 0, ASize.height());
    metal.setColorAt(0.0, QColor(150, 160, 176));
    metal.setColorAt(1.0, QColor(70, 80, 96));
    p.setPen(QPen(QColor(40, 46, 56), 1));
    p.setBrush(metal);
    p.drawPath(gear);
    return pixmap;
}

QPixmap Logo(const QSize& ASize)
{
    QPixmap pixmap = blank(ASize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The plane square is the height less 4, placed at (4, 2). The text starts 14 pixels after it
    // at half the height in pixels. For 301 x 50: side 46, text at x 60 in a 241-wide box, font 25
    // px.
    const qreal side = ASize.height() - 4.0;
    paperPlane(p, QPointF(4, 2), side, QColor(42, 150, 220));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(int(ASize.height() * 0.5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 52, 70));
    p.drawText(QRectF(side + 14, 0, ASize.width() - side - 14, ASize.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Varnel Telegram"));
    return pixmap;
}

} // namespace Imagens
