/*
 * Reads a control module's type library from JSON and answers lookups on it. FromJson copies the
 * Module, TypeLib, Interfaces, Enums, CoClass and PropPage sections into plain fields; a missing
 * field leaves an empty text, a null id or 0, and nothing is checked while reading. IsComplete
 * reports the first missing identity afterwards. DispatchInterface and EventInterface find the
 * interfaces the coclass names, and all lookups return pointers into the lists, valid while the
 * library is unchanged.
 */
#include "core/controls/TypeLibrary.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

const TypeMember* TypeInterface::FindById(int dispid) const
{
    // With duplicate ids the first member wins; nullptr when none matches.
    for (const TypeMember& member : members) {
        if (member.dispid == dispid)
            return &member;
    }
    return nullptr;
}

const TypeMember* TypeInterface::FindByName(const QString& memberName) const
{
    // Case-insensitive, first match wins: "Refresh" finds a member declared as "refresh".
    for (const TypeMember& member : members) {
        if (member.name.compare(memberName, Qt::CaseInsensitive) == 0)
            return &member;
    }
    return nullptr;
}

bool TypeLibrary::Serves(const QUuid& classId) const
{
    // A null id is never served, so a library without a property page (null pageClsid) does not
    // answer a null query.
    return !classId.isNull() && (classId == clsid || classId == pageClsid);
}

const TypeInterface* TypeLibrary::DispatchInterface() const
{
    for (const TypeInterface& itf : interfaces) {
        // Interface names match exactly, case included, unlike member names.
        if (itf.name == defaultInterface)
            return &itf;
    }
    return nullptr;
}

const TypeInterface* TypeLibrary::EventInterface() const
{
    for (const TypeInterface& itf : interfaces) {
        if (itf.name == defaultSource)
            return &itf;
    }
    return nullptr;
}

bool TypeLibrary::IsComplete(QString* why) const
{
    QString reason;
    // The checks stop at the first failure, in this order, so one reason is given.
    if (module.isEmpty() || name.isEmpty())
        reason = u"no module or library name"_s;
    else if (uuid.isNull() || clsid.isNull())
        reason = u"a library or class id is missing"_s;
    else if (progId.isEmpty())
        reason = u"no ProgID"_s;
    else if (!DispatchInterface() || DispatchInterface()->uuid.isNull())
        reason = u"no dispatch interface"_s;
    else if (!EventInterface() || EventInterface()->uuid.isNull())
        reason = u"no event interface"_s;
    // Also set on success, to an empty text.
    if (why)
        *why = reason;
    return reason.isEmpty();
}

namespace {

TypeMember MemberFromJson(const QJsonObject& m)
{
    TypeMember member;
    // A missing dispid reads as 0.
    member.dispid = m.value(u"dispid").toInt();
    member.name = m.value(u"name").toString();
    // Any kind but "property", a missing one included, makes a method.
    member.kind = m.value(u"kind").toString() == u"property" ? TypeMember::Property : TypeMember::Method;
    member.type = m.value(u"type").toString(u"void"_s);
    member.helpString = m.value(u"helpstring").toString();
    const QJsonArray params = m.value(u"params").toArray();
    for (const QJsonValue& pv : params) {
        const QJsonObject p = pv.toObject();
        // Parameters keep their JSON order; a missing type is an empty text, not "void".
        member.params.append({p.value(u"name").toString(), p.value(u"type").toString()});
    }
    return member;
}

} // namespace

TypeLibrary TypeLibrary::FromJson(const QJsonObject& object)
{
    TypeLibrary lib;
    lib.module = object.value(u"Module").toString();
    const QJsonObject tl = object.value(u"TypeLib").toObject();
    lib.name = tl.value(u"name").toString();
    // A missing or malformed uuid becomes a null QUuid, which IsComplete reports.
    lib.uuid = QUuid::fromString(tl.value(u"uuid").toString());
    lib.version = tl.value(u"version").toString();
    lib.lcid = tl.value(u"lcid").toInt();
    lib.helpString = tl.value(u"helpstring").toString();

    const QJsonArray interfaces = object.value(u"Interfaces").toArray();
    for (const QJsonValue& value : interfaces) {
        const QJsonObject o = value.toObject();
        TypeInterface itf;
        itf.name = o.value(u"name").toString();
        itf.uuid = QUuid::fromString(o.value(u"uuid").toString());
        itf.helpString = o.value(u"helpstring").toString();
        // Only kind "events" marks the event interface; any other kind gives a dispatch interface.
        itf.dispatch = o.value(u"kind").toString() != u"events";
        const QJsonArray members = o.value(u"members").toArray();
        for (const QJsonValue& mv : members)
            itf.members.append(MemberFromJson(mv.toObject()));
        lib.interfaces.append(itf);
    }

    const QJsonArray enums = object.value(u"Enums").toArray();
    for (const QJsonValue& ev : enums) {
        const QJsonObject e = ev.toObject();
        TypeEnum en;
        en.name = e.value(u"name").toString();
        const QJsonArray values = e.value(u"values").toArray();
        for (const QJsonValue& vv : values)
            en.values.append({vv.toObject().value(u"name").toString(), vv.toObject().value(u"value").toInt()});
        lib.enums.append(en);
    }

    const QJsonObject coclass = object.value(u"CoClass").toObject();
    lib.coclassName = coclass.value(u"name").toString();
    lib.clsid = QUuid::fromString(coclass.value(u"uuid").toString());
    lib.progId = coclass.value(u"progid").toString();
    lib.coclassHelpString = coclass.value(u"helpstring").toString();
    lib.defaultInterface = coclass.value(u"default").toString();
    lib.defaultSource = coclass.value(u"source").toString();
    const QJsonObject page = object.value(u"PropPage").toObject();
    // Without a PropPage section the page id is null, and Serves answers only for the control.
    lib.pageClsid = QUuid::fromString(page.value(u"uuid").toString());
    lib.pageProgId = page.value(u"progid").toString();
    return lib;
}

TypeLibrary TypeLibrary::FromPluginMetaData(const QJsonObject& pluginMetaData)
{
    // Without a "MetaData" object every field stays empty and IsComplete fails.
    return FromJson(pluginMetaData.value(u"MetaData").toObject());
}
