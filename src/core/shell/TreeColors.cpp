/*
 * Loads the tree's colours and fonts from an INI snapshot, where every value falls back to what
 * the struct already holds. Colours travel as "r,g,b" text: ColorText renders the current value as
 * the default, and ParseColor turns the text read back into a number. LoadColors reads four
 * colours from section Tree and one font style from each of Group, Device and Selection.
 */
#include "core/shell/TreeColors.h"

#include "core/common/ProgramFolder.h"
#include "core/common/IniFile.h"
#include "core/common/NumberText.h"

using namespace Qt::StringLiterals;

namespace {

QString ColorText(quint32 c)
{
    return FormatInt(TreeColors::Red(c)) + u',' + FormatInt(TreeColors::Green(c)) + u','
           + FormatInt(TreeColors::Blue(c));
}

void ReadColor(const IniSnapshot& ini, QStringView section, QStringView key, quint32& value)
{
    // The default is the current value as text, so a missing key gives back the same number:
    // 0x646464 becomes "100,100,100", which parses to 100 | 100<<8 | 100<<16 = 0x646464.
    value = TreeColors::ParseColor(ini.ReadString(section, key, ColorText(value)));
}

void ReadFont(const IniSnapshot& ini, QStringView section, TreeFontStyle& style)
{
    style.FontName = ini.ReadString(section, u"FontName", style.FontName);
    style.FontSize = LeadingInt(ini.ReadString(section, u"FontSize", FormatInt(style.FontSize)));
    ReadColor(ini, section, u"FontColor", style.FontColor);
    ReadColor(ini, section, u"FontBkgColor", style.FontBkgColor);
}

} // namespace

quint32 TreeColors::ParseColor(QStringView text)
{
    quint32 color = 0;
    const auto fields = text.split(u',');
    // Fields after the third are ignored. Nothing is masked, so "300,0,0" yields 0x12C, and the
    // excess spills into the green byte.
    for (qsizetype i = 0; i < fields.size() && i < 3; ++i)
        color |= quint32(LeadingInt(fields[i])) << (8 * i);
    return color;
}

QString TreeColors::DefaultPath(const ProgramFolder& folder)
{
    return folder.Path(u"Lang/treeClr.ini");
}

void TreeColors::LoadColors(const QString& path)
{
    const IniSnapshot ini = IniSnapshot::Load(path);
    ReadColor(ini, u"Tree", u"LineColor", LineColor);
    ReadColor(ini, u"Tree", u"BkgColor", BkgColor);
    ReadColor(ini, u"Tree", u"OnLineColor", OnLineColor);
    ReadColor(ini, u"Tree", u"OffLineColor", OffLineColor);
    ReadFont(ini, u"Group", group);
    ReadFont(ini, u"Device", device);
    ReadFont(ini, u"Selection", selection);
}
