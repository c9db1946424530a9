#pragma once

#include <QList>
#include <QString>

// English names what a text counts in the form for one or for more, so such a
// text carries both in a choice after the count's placeholder: "A total of %d
// {record|records}." Chinese has one form and no choices.

// The text with each "{one|more}" choice made by the number of the nearest
// placeholder before it: numbers[i] stands for "%<i+1>" and for the (i+1)-th
// whole-number field ("%d", "%02d"); a choice without a placeholder before it
// takes the first number. The placeholders stay; braces without a bar are no
// choice and stay too.
QString ChooseCountForms(const QString& text, const QList<qint64>& numbers);

// A text with one count, "%d" or "%1": the choices made and the count filled in.
QString CountText(const QString& text, qint64 count);
