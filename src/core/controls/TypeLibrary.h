#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// The type library of a control module: its identities and the members of its
// dispatch interface with their ids, names, parameter names and types. Each
// module carries it as JSON (its plug-in metadata), so a container reads it
// without running the module's code.
//
// Type names: "void", "BYTE" (unsigned 8 bits), "LONG" (signed 32), "ULONG"
// (unsigned 32), "DOUBLE", "BSTR" (text; a null text counts as empty),
// "VARIANT_BOOL", "DOUBLE*" (doubles in the caller's memory), "BSTR*" (texts
// in the caller's memory).
struct TypeParam {
    QString name;
    QString type;
    bool operator==(const TypeParam&) const = default;
};

struct TypeMember {
    enum Kind { Method, Property };
    int dispid = 0;
    QString name;
    Kind kind = Method;
    QString type = QStringLiteral("void"); // result type of a method, value type of a property
    QList<TypeParam> params;
    QString helpString;
};

struct TypeInterface {
    QString name;
    QUuid uuid;
    QString helpString;
    bool dispatch = true; // false: the (memberless) event interface
    QList<TypeMember> members;

    const TypeMember* FindById(int dispid) const;
    const TypeMember* FindByName(const QString& name) const; // without case
};

struct TypeEnumValue {
    QString name;
    int value = 0;
};

struct TypeEnum {
    QString name;
    QList<TypeEnumValue> values;
};

struct TypeLibrary {
    QString module;          // "Vantrel"
    QString name;            // "VantrelLib"
    QUuid uuid;
    QString version;         // "1.0"
    int lcid = 0;
    QString helpString;
    QList<TypeInterface> interfaces;
    QList<TypeEnum> enums;
    // The coclass (the control) and its property page (a null page id: none).
    QString coclassName;
    QUuid clsid;
    QString progId;
    QString coclassHelpString;
    QString defaultInterface;
    QString defaultSource;
    QUuid pageClsid;
    QString pageProgId;

    // Whether the module registers that class: the control or its property page.
    bool Serves(const QUuid& classId) const;
    const TypeInterface* DispatchInterface() const;
    const TypeInterface* EventInterface() const;
    // False with the reason when an identity is missing or malformed.
    bool IsComplete(QString* why = nullptr) const;

    static TypeLibrary FromJson(const QJsonObject& object);
    // The "MetaData" part of a plug-in's metadata.
    static TypeLibrary FromPluginMetaData(const QJsonObject& pluginMetaData);
};
