/*
 * Joins several resource, channel and work-mode strings, each looked up by a bare number, into one
 * text.
 */
#include "core/common/ResStrings.h"

QString Bare(bool first)
{
    QString text = LoadResString(435);
    text += LoadResString(first ? 23 : 24);
    text += ChannelText(415, {});
    text += WorkModeText(371);
    return text + LoadModuleString(u"dunmarl"_s, 340 + 1, 0);
}
