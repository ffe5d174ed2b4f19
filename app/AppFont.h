#pragma once

#include <QFont>
#include <QGuiApplication>

// One family for the whole window, with Hangul, Latin letters and digits in a regular and a
// bold weight: without it each Text takes Latin from the default sans and Hangul from whatever
// font fontconfig falls back to, so one line mixes two designs. NanumGothic (Debian
// fonts-nanum) comes first; Noto Sans CJK KR is taken where only that is installed.
namespace AppFont {

inline void apply()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setFamilies({QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR")});
    QGuiApplication::setFont(font);
}

} // namespace AppFont
