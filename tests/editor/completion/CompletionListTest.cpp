/*
 * Tests the completion list: the names and their order, the text shown for each entry, the
 * "name=shown" identifier strings, and which entry is selected for a typed word. The expected
 * values are hand-written, space-separated lists that words() splits apart. Every name is treated
 * as one of three kinds: shown bare, shown with empty "()", or shown with parameters between the
 * parentheses.
 */
#include "editor/completion/CompletionList.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The names in list order, as the language defines them.
const char *const kOrder = "abs AccFmt acos AddInfo AddPlotValue AngleFmt AppDiamFmt asin atan atan2 AzMode Bodies "
                           "BodyColCount BodyFromCol BodyStartingCol CalcDiff Calculate ceil CellStr CellValue "
                           "ColCaption ColCount Colors Copy CorrectionMode cos cosh cotan DateTimeFmt DayFromJD "
                           "DayOfTheWeek DaysOfMonth DaysToDHMSStr Deg DegToRad deltaT DeltaTFmt DeltaTMode "
                           "DHMSToDays DiffMode DirectET dt VymMode VymModeDesc EquationOfTime ETToUT Find FloatToStr "
                           "FloatToStrF floor Format frac GeoElevation GeoLatitude GeoLongitude GMST HourFromJD "
                           "HrToRad ImgEllipse ImgFloodFill ImgHide ImgLineTo ImgMoveTo ImgPixel ImgRectangle "
                           "ImgReset ImgSave ImgShow ImgTextHeight ImgTextOut ImgTextWidth InputDialog Insert "
                           "Interval IntToStr IvlFac IvlFacMode JD0 JDBessYear JDEquSol JDLunarApogee JDLunarNode "
                           "JDLunarPerigee JDLunarPhase JDNow JDPltAphelion JDPltConf JDPltNode JDPltPerihelion "
                           "JDRise JDSet JDToDateStr JDToDateStrF JDToDateTimeStr JDToDateTimeStrF JDToTimeStr "
                           "JDToYear JulianDate Length Location lspreclon MachineTimeZone MagMode MessageDialog "
                           "MinuteFromJD MonthFromJD MoonCorrection MoonDistFmt NameOfBody NameOfMonth nutlon nutobl "
                           "obliquity OpenDocument PhaseFmt PlotClear PlotCol PlotHide PlotReset PlotSave PlotShow "
                           "Pos power preclon Pressure Print PrintLn PrintLnS PrintS ProgressDialog Rad RadNorm "
                           "RadNormPos RadToDegStr RadToDegStrF RadToHrStrF RAFmt random Refraction RePlot "
                           "RotSystemJupiter RotSystemSaturn round Row SecondsFromJD SelectionDialog SetImgBgColor "
                           "SetImgBrush SetImgFont SetImgPen SetPlot SetPlotGrid SetPlotSecGrid SetPlotSecXAxis "
                           "SetPlotSecYAxis SetPlotSeries SetPlotXAxis SetPlotYAxis SetTextBgColor SetTextColor "
                           "SetTextFont SetTextSize SetTextStyle ShowMessage sign sin sinh SphereDist sqr sqrt StepsA "
                           "StepsB tan tanh Temperature TextClear TextHide TextRepaint TextReset TextSave "
                           "TextSaveAsRTF TextShow TimeShift Trim TrimLeft TrimRight TrueEquinox trunc UseDeltaTTable "
                           "UTToET VarArrayCreate VelFmt YearFromJD YearToJD";

// These 41 names are shown with no parentheses at all.
const char *const kWithoutParameters =
    "AccFmt AddInfo AngleFmt AppDiamFmt AzMode Bodies CalcDiff Colors CorrectionMode "
    "DateTimeFmt DeltaTFmt DeltaTMode DiffMode DirectET dt VymMode GeoElevation GeoLatitude "
    "GeoLongitude Interval IvlFac IvlFacMode JD0 Location MagMode MoonCorrection MoonDistFmt "
    "PhaseFmt Pressure RAFmt Refraction RotSystemJupiter RotSystemSaturn Row StepsA StepsB "
    "Temperature TimeShift TrueEquinox UseDeltaTTable VelFmt";

// These 16 functions are shown as the name followed by "()".
const char *const kEmptyParameters =
    "Calculate ColCount VymModeDesc ImgHide ImgShow JDNow MachineTimeZone PlotClear PlotHide "
    "PlotReset PlotShow RePlot TextClear TextHide TextRepaint TextShow";

QStringList words(const char *text)
{
    // SkipEmptyParts drops the empty pieces that doubled spaces would leave.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(CompletionList, HoldsTheNamesInOrder)
{
    const QStringList names = completion::names();
    EXPECT_EQ(names, words(kOrder));
    EXPECT_EQ(names.size(), 194);
    // Turning the names into a set keeps the same count of 194, so no name appears twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 194);
}

TEST(CompletionList, ShownTextsFollowTheKindOfEachName)
{
    const QStringList bareNames = words(kWithoutParameters);
    const QStringList emptyNames = words(kEmptyParameters);
    const QSet<QString> bare(bareNames.begin(), bareNames.end());
    const QSet<QString> empty(emptyNames.begin(), emptyNames.end());
    // The sizes are asserted first, so a word repeated in the hand-written lists stops the test
    // before it can miscount.
    ASSERT_EQ(bare.size(), 41);
    ASSERT_EQ(empty.size(), 16);
    int functions = 0;
    for (const auto &e : completion::entries()) {
        const QString name = completion::nameOf(e);
        const QString shown = completion::shownTextOf(e);
        // An entry counts as a function exactly when it is not in the bare list, so 194 minus 41
        // gives the 153 checked at the end.
        if (bare.contains(name)) {
            EXPECT_EQ(shown, name);
        } else {
            ++functions;
            EXPECT_TRUE(shown.startsWith(name + QLatin1Char('('))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QLatin1Char(')'))) << shown.toStdString();
            // The shown text is exactly "Name()" for the 16 empty-parameter names and has
            // parameters inside the parentheses for the others, never with spaces.
            EXPECT_EQ(shown == name + QStringLiteral("()"), empty.contains(name)) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QLatin1Char(' '))) << shown.toStdString();
        }
    }
    EXPECT_EQ(functions, 153);
}

TEST(CompletionList, QuotedEntriesAreExact)
{
    const QStringList ids = completion::identifiers();
    // Each identifier is the name, '=' and the shown text. A variable-length parameter list writes
    // ... in place of a parameter.
    for (const char *entry :
         {"JDRise=JDRise(JDStart,Body,GeoLatitude,GeoLongitude)", "abs=abs(Arg)", "Copy=Copy(S,Index,Count)",
          "Calculate=Calculate()", "Format=Format(Format,arg1,arg2,...)",
          "VarArrayCreate=VarArrayCreate(Bounds1,Bounds2,...,BoundsN,VarType)", "AccFmt=AccFmt", "dt=dt"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(entry))) << entry;
    EXPECT_EQ(ids.first(), QStringLiteral("abs=abs(Arg)"));
    // There is one identifier per name, and the list starts with "abs".
    EXPECT_EQ(ids.size(), 194);
}

// selectedEntry ignores case and returns the index of the first name in list order that begins
// with the word, or -1 if there is none. Because it follows list order, "d" selects "DateTimeFmt"
// rather than "dt". An empty word selects nothing even though every name begins with it.
TEST(CompletionList, SelectsTheFirstNameBeginningWithTheWord)
{
    struct Case {
        const char *word;
        const char *selected; // nullptr: none
    } cases[] = {
        {"jdr", "JDRise"},
        {"JDR", "JDRise"},
        {"a", "abs"},
        {"AC", "AccFmt"},
        {"acos", "acos"},
        {"jd", "JD0"},
        {"set", "SetImgBgColor"},
        {"SetPlotS", "SetPlotSecGrid"},
        {"d", "DateTimeFmt"},
        {"dt", "dt"},
        {"vym", "VymMode"},
        {"yeartojd", "YearToJD"},
        {"zz", nullptr},
        {"absx", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const int index = completion::selectedEntry(QString::fromLatin1(c.word));
        if (!c.selected) {
            EXPECT_EQ(index, -1) << c.word;
        } else {
            ASSERT_GE(index, 0) << c.word;
            EXPECT_EQ(completion::names().at(index), QString::fromLatin1(c.selected)) << c.word;
        }
    }
}
