/*
 * Holds the script language's completion entries in one constant table and derives from it every
 * string the editor needs. Each entry yields its name and its shown text, which is the name plus
 * the parameter list when there is one. The list functions build a new QStringList from the table
 * on each call, in table order. Index i therefore names the same entry in identifiers(), names()
 * and shownTexts(). selectedEntry turns a typed word into such an index by passing the name list
 * to the edit control's completion rule.
 */
#include "editor/completion/CompletionList.h"

#include "widgets/memo/EditingRules.h"

#include <array>

namespace completion {
namespace {

// The order is the list's order; names without parameter list carry nullptr.
constexpr std::array<Entry, kEntryCount> kEntries{{
    {"abs", "(Arg)"},
    {"AccFmt", nullptr},
    {"acos", "(Arg)"},
    {"AddInfo", nullptr},
    {"AddPlotValue", "(Series,X,Y)"},
    {"AngleFmt", nullptr},
    {"AppDiamFmt", nullptr},
    {"asin", "(Arg)"},
    {"atan", "(Arg)"},
    {"atan2", "(Y,X)"},
    {"AzMode", nullptr},
    {"Bodies", nullptr},
    {"BodyColCount", "(Body)"},
    {"BodyFromCol", "(Col)"},
    {"BodyStartingCol", "(Body)"},
    {"CalcDiff", nullptr},
    {"Calculate", "()"},
    {"ceil", "(Arg)"},
    {"CellStr", "(Row,Col)"},
    {"CellValue", "(Row,Col)"},
    {"ColCaption", "(Col)"},
    {"ColCount", "()"},
    {"Colors", nullptr},
    {"Copy", "(S,Index,Count)"},
    {"CorrectionMode", nullptr},
    {"cos", "(Arg)"},
    {"cosh", "(Arg)"},
    {"cotan", "(Arg)"},
    {"DateTimeFmt", nullptr},
    {"DayFromJD", "(JD)"},
    {"DayOfTheWeek", "(JD)"},
    {"DaysOfMonth", "(Month,Year)"},
    {"DaysToDHMSStr", "(Days)"},
    {"Deg", "(Rad)"},
    {"DegToRad", "(Deg)"},
    {"deltaT", "(JD)"},
    {"DeltaTFmt", nullptr},
    {"DeltaTMode", nullptr},
    {"DHMSToDays", "(Days,Hours,Minutes,Seconds)"},
    {"DiffMode", nullptr},
    {"DirectET", nullptr},
    {"dt", nullptr},
    {"VymMode", nullptr},
    {"VymModeDesc", "()"},
    {"EquationOfTime", "(JD)"},
    {"ETToUT", "(JD)"},
    {"Find", "(Text)"},
    {"FloatToStr", "(Value)"},
    {"FloatToStrF", "(Value,Format,Precision,Digits)"},
    {"floor", "(Arg)"},
    {"Format", "(Format,arg1,arg2,...)"},
    {"frac", "(Arg)"},
    {"GeoElevation", nullptr},
    {"GeoLatitude", nullptr},
    {"GeoLongitude", nullptr},
    {"GMST", "(JD)"},
    {"HourFromJD", "(JD)"},
    {"HrToRad", "(Hours)"},
    {"ImgEllipse", "(X1,Y1,X2,Y2)"},
    {"ImgFloodFill", "(X,Y,Color)"},
    {"ImgHide", "()"},
    {"ImgLineTo", "(X,Y)"},
    {"ImgMoveTo", "(X,Y)"},
    {"ImgPixel", "(X,Y,Color)"},
    {"ImgRectangle", "(X1,Y1,X2,Y2)"},
    {"ImgReset", "(Width,Height)"},
    {"ImgSave", "(FileName)"},
    {"ImgShow", "()"},
    {"ImgTextHeight", "(Text)"},
    {"ImgTextOut", "(X,Y,Text)"},
    {"ImgTextWidth", "(Text)"},
    {"InputDialog", "(Caption,Prompt,Default)"},
    {"Insert", "(Source,S,Index)"},
    {"Interval", nullptr},
    {"IntToStr", "(Value)"},
    {"IvlFac", nullptr},
    {"IvlFacMode", nullptr},
    {"JD0", nullptr},
    {"JDBessYear", "(Year)"},
    {"JDEquSol", "(Year,Kind)"},
    {"JDLunarApogee", "(JDStart)"},
    {"JDLunarNode", "(JDStart)"},
    {"JDLunarPerigee", "(JDStart)"},
    {"JDLunarPhase", "(JDStart,Phase)"},
    {"JDNow", "()"},
    {"JDPltAphelion", "(JDStart,Body)"},
    {"JDPltConf", "(JDStart,Body,Kind)"},
    {"JDPltNode", "(JDStart,Body)"},
    {"JDPltPerihelion", "(JDStart,Body)"},
    {"JDRise", "(JDStart,Body,GeoLatitude,GeoLongitude)"},
    {"JDSet", "(JDStart,Body,GeoLatitude,GeoLongitude)"},
    {"JDToDateStr", "(JD)"},
    {"JDToDateStrF", "(JD,Format)"},
    {"JDToDateTimeStr", "(JD)"},
    {"JDToDateTimeStrF", "(JD,Format)"},
    {"JDToTimeStr", "(JD)"},
    {"JDToYear", "(JD)"},
    {"JulianDate", "(Year,Month,Day,Hour,Minute,Second)"},
    {"Length", "(S)"},
    {"Location", nullptr},
    {"lspreclon", "(JD)"},
    {"MachineTimeZone", "()"},
    {"MagMode", nullptr},
    {"MessageDialog", "(Msg,DlgType,Buttons)"},
    {"MinuteFromJD", "(JD)"},
    {"MonthFromJD", "(JD)"},
    {"MoonCorrection", nullptr},
    {"MoonDistFmt", nullptr},
    {"NameOfBody", "(Body)"},
    {"NameOfMonth", "(Month)"},
    {"nutlon", "(JD)"},
    {"nutobl", "(JD)"},
    {"obliquity", "(JD)"},
    {"OpenDocument", "(FileName)"},
    {"PhaseFmt", nullptr},
    {"PlotClear", "()"},
    {"PlotCol", "(Series,Col)"},
    {"PlotHide", "()"},
    {"PlotReset", "()"},
    {"PlotSave", "(FileName)"},
    {"PlotShow", "()"},
    {"Pos", "(Substr,S)"},
    {"power", "(Base,Exponent)"},
    {"preclon", "(JD)"},
    {"Pressure", nullptr},
    {"Print", "(Value)"},
    {"PrintLn", "(Value)"},
    {"PrintLnS", "(S)"},
    {"PrintS", "(S)"},
    {"ProgressDialog", "(Caption,Position)"},
    {"Rad", "(Deg)"},
    {"RadNorm", "(Rad)"},
    {"RadNormPos", "(Rad)"},
    {"RadToDegStr", "(Rad)"},
    {"RadToDegStrF", "(Rad,Format)"},
    {"RadToHrStrF", "(Rad,Format)"},
    {"RAFmt", nullptr},
    {"random", "(Range)"},
    {"Refraction", nullptr},
    {"RePlot", "()"},
    {"RotSystemJupiter", nullptr},
    {"RotSystemSaturn", nullptr},
    {"round", "(Arg)"},
    {"Row", nullptr},
    {"SecondsFromJD", "(JD)"},
    {"SelectionDialog", "(Caption,Items,Default)"},
    {"SetImgBgColor", "(Color)"},
    {"SetImgBrush", "(Color,Style)"},
    {"SetImgFont", "(Name,Size,Color,Style)"},
    {"SetImgPen", "(Color,Width,Style)"},
    {"SetPlot", "(Title,Width,Height)"},
    {"SetPlotGrid", "(XStep,YStep)"},
    {"SetPlotSecGrid", "(XStep,YStep)"},
    {"SetPlotSecXAxis", "(Min,Max,Caption)"},
    {"SetPlotSecYAxis", "(Min,Max,Caption)"},
    {"SetPlotSeries", "(Series,Caption,Color,Style)"},
    {"SetPlotXAxis", "(Min,Max,Caption)"},
    {"SetPlotYAxis", "(Min,Max,Caption)"},
    {"SetTextBgColor", "(Color)"},
    {"SetTextColor", "(Color)"},
    {"SetTextFont", "(Name)"},
    {"SetTextSize", "(Size)"},
    {"SetTextStyle", "(Style)"},
    {"ShowMessage", "(Msg)"},
    {"sign", "(Arg)"},
    {"sin", "(Arg)"},
    {"sinh", "(Arg)"},
    {"SphereDist", "(Lon1,Lat1,Lon2,Lat2)"},
    {"sqr", "(Arg)"},
    {"sqrt", "(Arg)"},
    {"StepsA", nullptr},
    {"StepsB", nullptr},
    {"tan", "(Arg)"},
    {"tanh", "(Arg)"},
    {"Temperature", nullptr},
    {"TextClear", "()"},
    {"TextHide", "()"},
    {"TextRepaint", "()"},
    {"TextReset", "(ClearText)"},
    {"TextSave", "(FileName)"},
    {"TextSaveAsRTF", "(FileName)"},
    {"TextShow", "()"},
    {"TimeShift", nullptr},
    {"Trim", "(S)"},
    {"TrimLeft", "(S)"},
    {"TrimRight", "(S)"},
    {"TrueEquinox", nullptr},
    {"trunc", "(Arg)"},
    {"UseDeltaTTable", nullptr},
    {"UTToET", "(JD)"},
    {"VarArrayCreate", "(Bounds1,Bounds2,...,BoundsN,VarType)"},
    {"VelFmt", nullptr},
    {"YearFromJD", "(JD)"},
    {"YearToJD", "(Year)"},
}};

} // namespace

// The table is a namespace-scope constexpr array with static storage, so the returned span stays
// valid for the whole run and needs no copy.
std::span<const Entry> entries()
{
    return kEntries;
}

QString nameOf(const Entry &entry)
{
    // The names are plain ASCII, and Latin-1 maps each byte to the code point of the same value,
    // so the QString holds the same characters.
    return QString::fromLatin1(entry.name);
}

QString shownTextOf(const Entry &entry)
{
    QString text = nameOf(entry);
    // A null params pointer means the name has no parameter list. For example, "atan2" with
    // "(Y,X)" gives "atan2(Y,X)", while "AccFmt" stays "AccFmt".
    if (entry.params)
        text += QString::fromLatin1(entry.params);
    return text;
}

QStringList identifiers()
{
    QStringList list;
    // The loop below appends exactly one string per table entry, and kEntryCount is the array's
    // size, so this single reservation covers the whole list.
    list.reserve(kEntryCount);
    // Each entry becomes "name=shown text", for example "abs=abs(Arg)" or "dt=dt". The part before
    // '=' is what gets inserted and the part after it is what the list shows.
    for (const Entry &e : kEntries)
        list << nameOf(e) + QLatin1Char('=') + shownTextOf(e);
    return list;
}

QStringList names()
{
    QStringList list;
    list.reserve(kEntryCount);
    // Only the bare names, in table order, so a position in this list is a position in kEntries.
    for (const Entry &e : kEntries)
        list << nameOf(e);
    return list;
}

QStringList shownTexts()
{
    QStringList list;
    list.reserve(kEntryCount);
    // Shown texts in table order, parallel to names() and identifiers().
    for (const Entry &e : kEntries)
        list << shownTextOf(e);
    return list;
}

// The names are rebuilt on every call, so each lookup costs one pass over all 194 entries.
int selectedEntry(const QString &word)
{
    // The table is not strictly alphabetical (VymMode sits among the D names), so a matching index
    // is a table position, not an alphabetical rank.
    return static_cast<int>(widgets::editrules::completionIndex(names(), word));
}

} // namespace completion
