/*
 * Pins the exact lines a terminal operator writes to a C stream. Each check drives an operator
 * over a file in a temporary folder, closes the file after the operator is destroyed, and reads
 * the lines back. A parameterised suite covers each message kind under the labelled, by-kind and
 * plain message styles. Further tests check the optional time stamp, that concurrent writers never
 * break or mix a line, and that the fallback operator is one shared object distinct from any
 * operator given.
 */
#include "uTerminalOperator.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

// What the operator wrote, line by line.
QStringList Written(TTerminalOperator::TMensagens AMensagens, bool AComHora,
                    const std::function<void(TTerminalOperator&)>& AWrite)
{
    TempDir dir;
    const std::string path = dir.file("saida.txt").string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    {
        // The operator lives in its own block so it is destroyed before fclose, which lets
        // anything it still writes reach the file first.
        TTerminalOperator operador(file, AMensagens, AComHora);
        AWrite(operador);
    }
    std::fclose(file);
    QFile read(QString::fromStdString(path));
    EXPECT_TRUE(read.open(QIODevice::ReadOnly));
    // Empty parts are dropped, so a call that writes nothing yields an empty list, and the final
    // newline adds no extra line.
    return QString::fromUtf8(read.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One row of the suite: the test name, the message style, the call to make, and the single line
// expected.
struct LineCase {
    const char* name;
    TTerminalOperator::TMensagens mensagens;
    std::function<void(TTerminalOperator&)> write;
    const char* line; // nullptr: nothing written
};

class TerminalOperatorLines : public testing::TestWithParam<LineCase> {};

} // namespace

// Each program's lines, as its readers (the end-to-end tests, a shop's log) expect them.
TEST_P(TerminalOperatorLines, ReadAsEachProgramPrintsThem)
{
    const LineCase& row = GetParam();
    const QStringList lines = Written(row.mensagens, false, row.write);
    // A null expected line means the call must leave the file empty; any lines found are joined
    // with | in the failure message.
    if (!row.line) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
        return;
    }
    EXPECT_EQ(lines, QStringList{QString::fromUtf8(row.line)});
}

using M = TTerminalOperator::TMensagens;

// The last lambda turns each row's name into its test name, so the names must stay unique and
// usable as identifiers. The Inicial status writes nothing; by-kind messages get a bracketed
// prefix except plain ones; the plain style writes the text alone.
INSTANTIATE_TEST_SUITE_P(
    TerminalOperator, TerminalOperatorLines,
    testing::Values(
        LineCase{"ServiceMessage", M::Rotulada, [](TTerminalOperator& o) { o.ShowError(QStringLiteral("caiu")); },
                 "Mensagem: caiu"},
        LineCase{"ErrorBox", M::Rotulada, [](TTerminalOperator& o) { o.SetErrors(QStringLiteral("Erro:x")); },
                 "Erros: Erro:x"},
        LineCase{"EmptiedErrorBox", M::Rotulada, [](TTerminalOperator& o) { o.SetErrors(QString()); },
                 "Erros: (vazio)"},
        LineCase{"Sender", M::Rotulada, [](TTerminalOperator& o) { o.ShowSender(QStringLiteral("5003001")); },
                 "Remetente: 5003001"},
        LineCase{"Activated", M::Rotulada, [](TTerminalOperator& o) { o.ShowStatus(TStatusBot::Ativado); },
                 "Status: Serviço ativado"},
        LineCase{"Stopped", M::Rotulada, [](TTerminalOperator& o) { o.ShowStatus(TStatusBot::Desativado); },
                 "Status: Serviço Desativado"},
        LineCase{"ActivationFailed", M::Rotulada, [](TTerminalOperator& o) { o.ShowStatus(TStatusBot::FalhaAtivar); },
                 "Status: falha ao ativar"},
        LineCase{"StopFailed", M::Rotulada, [](TTerminalOperator& o) { o.ShowStatus(TStatusBot::FalhaParar); },
                 "Status: falha ao parar"},
        LineCase{"InitialStatusSaysNothing", M::Rotulada,
                 [](TTerminalOperator& o) { o.ShowStatus(TStatusBot::Inicial); }, nullptr},
        LineCase{"ErrorByKind", M::PorTipo, [](TTerminalOperator& o) { o.ShowError(QStringLiteral("caiu")); },
                 "[erro] caiu"},
        LineCase{"InformationByKind", M::PorTipo,
                 [](TTerminalOperator& o) { o.ShowInformation(QStringLiteral("existe")); }, "[informação] existe"},
        LineCase{"ConfirmationByKind", M::PorTipo,
                 [](TTerminalOperator& o) { o.ShowConfirmation(QStringLiteral("criada")); }, "[confirmação] criada"},
        LineCase{"WarningByKind", M::PorTipo,
                 [](TTerminalOperator& o) { o.ShowMessage(QStringLiteral("cuidado"), TMessageKind::Warning); },
                 "[aviso] cuidado"},
        LineCase{"PlainByKind", M::PorTipo, [](TTerminalOperator& o) { o.ShowMessage(QStringLiteral("só")); }, "só"},
        LineCase{"StaffCommandLine", M::Simples,
                 [](TTerminalOperator& o) { o.ShowError(QStringLiteral("Erro ao conectar-se: x")); },
                 "Erro ao conectar-se: x"}),
    [](const testing::TestParamInfo<LineCase>& AInfo) { return std::string(AInfo.param.name); });

// With the time flag on, a line starts with a yyyy-MM-dd HH:mm:ss stamp and a space. Both CR LF
// and LF inside the text become " | ", so one message never spans lines.
TEST(TerminalOperator, StampedLinesStartWithTheTimeAndStayOneLine)
{
    const QStringList lines = Written(M::Rotulada, true, [](TTerminalOperator& o) {
        o.ShowMessage(QStringLiteral("primeira\r\nsegunda\nterceira"));
    });
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    const QRegularExpression line(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} Mensagem: primeira \| segunda \| terceira$)"));
    EXPECT_TRUE(line.match(lines.front()).hasMatch()) << lines.front().toStdString();
}

// Eight threads each write a 300-character text 200 times, so exactly 1600 whole lines are
// expected. A line cut or mixed with another thread's output would fail either the count or the
// comparison.
TEST(TerminalOperator, LinesFromManyThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const QString texto(300, QLatin1Char('x'));
    const QStringList lines = Written(M::Rotulada, false, [&](TTerminalOperator& o) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&o, &texto] {
                for (int i = 0; i < kLines; ++i)
                    o.SetErrors(texto);
            });
        for (auto& thread : threads)
            thread.join();
    });
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& l : lines)
        ASSERT_EQ(l, QStringLiteral("Erros: ") + texto);
}

// A given operator comes back as is. nullptr gives the same fallback object on every call, and
// that object is never the given one.
TEST(TerminalOperator, NoOperatorGivenMeansStandardError)
{
    TTerminalOperator given(stdout, M::Simples);
    EXPECT_EQ(&OperatorOr(&given), &given);
    IOperator& fallback = OperatorOr(nullptr);
    EXPECT_EQ(&OperatorOr(nullptr), &fallback) << "one standard-error writer for the whole program";
    EXPECT_NE(&fallback, static_cast<IOperator*>(&given));
}
