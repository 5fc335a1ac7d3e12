// TGerais's picture utilities, apart from the rest because they need Qt GUI (QImage).
#include "uGerais.h"

#include "uDbErrors.h"
#include "uOperatorMessages.h"

#include <QBuffer>
#include <QImage>

namespace {

// QByteArray::fromBase64 decodes leniently and skips characters outside the alphabet, so a bad
// text usually shows up as loadFromData failing; that failure throws EDatabaseError naming the
// expected format instead of returning a null image.
QImage imageFromBase64(const QString& ABase64, const char* AFormat)
{
    const QByteArray bytes = QByteArray::fromBase64(ABase64.toLatin1());
    QImage image;
    if (!image.loadFromData(bytes, AFormat))
        throw EDatabaseError(QStringLiteral("Imagem %1 inválida").arg(QLatin1String(AFormat)));
    return image;
}

} // namespace

void TGerais::Gravar_Foto(const QImage& Foto, const QString& Extensao, const QString& Ordem, const QString& Tabela,
                          const QString& Campo)
{
    QString texto;
    const char* format = nullptr;
    // The comparison is case-sensitive: "png" or "jpg" match no format and leave texto empty, and
    // the statement below still runs with that empty text.
    if (Extensao == QLatin1String("PNG"))
        format = "PNG";
    else if (Extensao == QLatin1String("JPG") || Extensao == QLatin1String("JPEG"))
        format = "JPEG";
    if (format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // A null image or a failed encode only shows a message; texto stays empty and is saved as
        // such.
        if (!Foto.isNull() && Foto.save(&buffer, format))
            texto = Base64Mime(bytes);
        else
            OperatorMessages()->ShowMessage(QStringLiteral("Não foi possível converter a imagem para %1")
                                                .arg(QLatin1String(format)));
    }
    ExecuteQry(FConexao->Dialect().GravarFoto(Tabela, Campo, texto, Ordem));
}

QImage TGerais::PNGFromBase64(const QString& base64) { return imageFromBase64(base64, "PNG"); }
QImage TGerais::JPGFromBase64(const QString& base64) { return imageFromBase64(base64, "JPEG"); }
