// The colours of the overview's markers: the entries' palette as readers with a colour-vision
// deficiency see it, the outlines against the background, and the ramp of delays.

#include "ui/overview/MarkerColours.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <vector>

using namespace tambrix::ui;

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Undoes the sRGB transfer curve of one 8-bit channel (0 to 255) and gives linear light from 0 to
// 1. Channels up to 10 take the straight piece near black, as 10 / 255 = 0.039; from 11 on the
// power applies.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

/// `colour` as a reader with the deficiency of `m` sees it (the simulation of Machado, Oliveira
/// and Fernandes at full severity, on linear light), in linear RGB.
std::array<double, 3> Seen(QRgb colour, const Matrix& m) {
    const std::array<double, 3> in = {Linear(qRed(colour)), Linear(qGreen(colour)),
                                      Linear(qBlue(colour))};
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The matrices have negative entries, so a product can leave the range of a colour: pure
        // blue under `Protan` gives a red of -0.205, which becomes 0. Without the clamp, `Lab`
        // would measure light that no screen shows.
        out[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    }
    return out;
}

/// CIE L*a*b* of a linear RGB colour (D65).
std::array<double, 3> Lab(const std::array<double, 3>& rgb) {
    // Dividing by 0.95047 here and 1.08883 below scales to the D65 white, so that white comes out
    // near 1 in x, y and z. Greys then have a* and b* near 0 and L* runs from 0 for black to 100
    // for white.
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    // The straight line replaces the cube root close to black, where the root is too steep. At t =
    // 0 it gives 16 / 116, which makes L* of black 116 * 16 / 116 - 16 = 0.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The plain Euclidean distance in L*a*b*. The limit of 15 in the palette test is in this unit, so
// another distance formula would need another limit.
double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The identity leaves a colour as it is, so normal sight goes through the same path as the
// deficiencies.
const Matrix Normal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row gives one channel seen, from the red, green and blue put in. In this matrix and the two
// below, each row adds up to 1 within rounding, so greys keep their lightness and only hues shift.
const Matrix Protan = {{{0.152286, 1.052583, -0.204868},
                        {0.114503, 0.786281, 0.099216},
                        {-0.003882, -0.048116, 1.051998}}};
const Matrix Deutan = {{{0.367322, 0.860646, -0.227968},
                        {0.280085, 0.672501, 0.047413},
                        {-0.011820, 0.042940, 0.968881}}};
const Matrix Tritan = {{{1.255528, -0.076749, -0.178779},
                        {-0.078411, 0.930809, 0.147602},
                        {0.004733, 0.691367, 0.303900}}};

// `name()` gives "#rrggbb" in lower case without alpha, the form in which the expected colours
// below have to be written.
QString Hex(QRgb colour) {
    return QColor::fromRgb(colour).name();
}

} // namespace

// Lets Qt Test store a matrix in a data column. The macro needs the alias: the commas in the full
// `std::array` type would split its argument.
Q_DECLARE_METATYPE(Matrix)

class MarkerColoursTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a `_data` slot before the slot of the same name, then calls that one once for
    // each row. The pairing is by name alone, so both have to be renamed together.
    void paletteStaysApartForEveryReader_data();
    void paletteStaysApartForEveryReader();
    void delaysGrowLighterForEveryReader_data();
    void delaysGrowLighterForEveryReader();
    void outlinesStandOutFromTheBackground_data();
    void outlinesStandOutFromTheBackground();
    void delayColoursRunFromTheLeastToTheGreatest_data();
    void delayColoursRunFromTheLeastToTheGreatest();
    void choiceIsKeptAsAWord_data();
    void choiceIsKeptAsAWord();
};

void MarkerColoursTest::paletteStaysApartForEveryReader_data() {
    QTest::addColumn<Matrix>("sight");
    QTest::newRow("normal sight") << Normal;
    QTest::newRow("red-weak sight") << Protan;
    QTest::newRow("green-weak sight") << Deutan;
    QTest::newRow("blue-weak sight") << Tritan;
}

void MarkerColoursTest::paletteStaysApartForEveryReader() {
    QFETCH(Matrix, sight);
    // The eight colours and the grey of "other": every two of them at least 15 apart in
    // L*a*b* (about five times what one tells apart side by side).
    std::vector<QRgb> colours(EntryPalette.begin(), EntryPalette.end());
    // "Other" is drawn beside the entries' colours, so it joins the comparison: nine colours, 36
    // pairs for each kind of sight.
    colours.push_back(OtherEntryColour);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        for (std::size_t j = i + 1; j < colours.size(); ++j) {
            const double apart =
                Distance(Lab(Seen(colours[i], sight)), Lab(Seen(colours[j], sight)));
            // A failing check leaves the function at once, so a run reports the first pair too
            // close for this sight, with its distance.
            QVERIFY2(apart >= 15, qPrintable(QStringLiteral("%1 and %2: %3")
                                                 .arg(Hex(colours[i]), Hex(colours[j]))
                                                 .arg(apart)));
        }
    }
}

void MarkerColoursTest::delaysGrowLighterForEveryReader_data() {
    // Columns and rows go to the test now being prepared, not to the one the function is named
    // after, so this test gets the same four kinds of sight.
    paletteStaysApartForEveryReader_data();
}

void MarkerColoursTest::delaysGrowLighterForEveryReader() {
    QFETCH(Matrix, sight);
    // A longer delay is always lighter, so that the order reads without telling hues apart.
    double before = -1;
    // Each delay is compared with the one before it. The check is strict, so two neighbouring
    // delays with the same colour fail too. The start of -1 lies below the L* of black, so the
    // first delay passes.
    for (int delay = 1; delay <= 60; ++delay) {
        const double lightness = Lab(Seen(DelayColour(delay, 1, 60), sight))[0];
        QVERIFY2(lightness > before, qPrintable(QString::number(delay)));
        before = lightness;
    }
    // Growing by tiny steps would satisfy the loop; this asks that the ramp also spans more than
    // half of the L* scale.
    QVERIFY(Lab(Seen(DelayColour(60, 1, 60), sight))[0] -
                Lab(Seen(DelayColour(1, 1, 60), sight))[0] >
            50);
}

void MarkerColoursTest::outlinesStandOutFromTheBackground_data() {
    QTest::addColumn<QRgb>("fill");
    // Labels for the rows, read with the palette's index: they have to stay in the palette's
    // order, and a longer palette needs a longer list.
    const char* names[] = {"vermillion", "blue",     "bluish green", "reddish purple",
                           "orange",     "sky blue", "yellow",       "black"};
    for (std::size_t i = 0; i < EntryPalette.size(); ++i) {
        QTest::newRow(names[i]) << EntryPalette[i];
    }
    QTest::newRow("other") << OtherEntryColour;
    QTest::newRow("least delay") << DelayColour(1, 1, 60);
    QTest::newRow("greatest delay") << DelayColour(60, 1, 60);
    // With all channels at 255 the comparison by channel holds for any outline, so this row tests
    // the contrast alone.
    QTest::newRow("white") << qRgb(255, 255, 255);
}

void MarkerColoursTest::outlinesStandOutFromTheBackground() {
    QFETCH(QRgb, fill);
    // The checks below allow an outline equal to its fill, which suits a fill dark enough already.
    // A channel that is 0 in the fill has to be 0 in the outline.
    const QRgb outline = OutlineOf(fill);
    QVERIFY2(ContrastRatio(outline, OverviewBackground) >= 3,
             qPrintable(Hex(outline) + QStringLiteral(": ") +
                        QString::number(ContrastRatio(outline, OverviewBackground))));
    // Of the fill's own hue: a darker shade, never another colour.
    QVERIFY(qRed(outline) <= qRed(fill) && qGreen(outline) <= qGreen(fill) &&
            qBlue(outline) <= qBlue(fill));
}

void MarkerColoursTest::delayColoursRunFromTheLeastToTheGreatest_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("greatest");
    QTest::addColumn<QString>("colour");
    QTest::newRow("the least: dark violet") << 1 << 1 << 60 << "#440154";
    QTest::newRow("the greatest: yellow") << 60 << 1 << 60 << "#fde725";
    QTest::newRow("half way: teal") << 5 << 0 << 10 << "#21918c";
    QTest::newRow("a tenth of the way") << 1 << 0 << 10 << "#482475";
    // 3 / 40 = 0.075 lies three quarters of the way from the start (#440154) to the colour at a
    // tenth (#482475). Mixed by channel: red 68 + 0.75 * 4 = 71, green 1 + 0.75 * 35 = 27, blue 84
    // + 0.75 * 33 = 109, so #471b6d.
    QTest::newRow("between two steps, mixed") << 3 << 0 << 40 << "#471b6d";
    QTest::newRow("below the least: as the least") << -5 << 1 << 60 << "#440154";
    QTest::newRow("above the greatest: as the greatest") << 99 << 1 << 60 << "#fde725";
    // A range of no width has no share to compute. This row and the next two expect the colour of
    // half way, whatever the delay.
    QTest::newRow("least and greatest the same: one colour") << 5 << 5 << 5 << "#21918c";
    QTest::newRow("the same, another delay: that colour too") << 9 << 5 << 5 << "#21918c";
    QTest::newRow("least above greatest: one colour") << 3 << 9 << 2 << "#21918c";
}

void MarkerColoursTest::delayColoursRunFromTheLeastToTheGreatest() {
    QFETCH(int, delay);
    QFETCH(int, least);
    QFETCH(int, greatest);
    QFETCH(QString, colour);
    QCOMPARE(Hex(DelayColour(delay, least, greatest)), colour);
}

void MarkerColoursTest::choiceIsKeptAsAWord_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("by"); // -1: not a choice
    QTest::newRow("kind") << "kind" << int(ColourBy::Kind);
    QTest::newRow("entry") << "entry" << int(ColourBy::Entry);
    QTest::newRow("delay") << "delay" << int(ColourBy::Delay);
    QTest::newRow("another word") << "weapon" << -1;
    // Keys are matched with their letter case, so a capital makes the word unknown.
    QTest::newRow("another letter case") << "Delay" << -1;
    QTest::newRow("nothing") << "" << -1;
}

void MarkerColoursTest::choiceIsKeptAsAWord() {
    QFETCH(QString, word);
    QFETCH(int, by);
    const std::string bytes = word.toStdString();
    const std::optional<ColourBy> read = ColourByFromKey(bytes);
    // The -1 of the data rows means that no value may come back; the values of `ColourBy`
    // therefore have to be 0 or more.
    QCOMPARE(read.has_value(), by >= 0);
    if (read) {
        QCOMPARE(int(*read), by);
        // The way back: the value read has to give the very word it was read from, so a saved
        // choice survives reading and writing.
        QCOMPARE(QString::fromStdString(std::string(ColourByKey(*read))), word);
    }
}

// Runs without a GUI application, so no display is needed. The moc file is included after it
// because the class with `Q_OBJECT` is defined in this source file.
QTEST_GUILESS_MAIN(MarkerColoursTest)
#include "MarkerColoursTest.moc"
