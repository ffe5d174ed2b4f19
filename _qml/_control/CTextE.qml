import QtQuick 2.15

// Large text over video: an outline and a dark backing behind the drawn text keep it readable
// over light pictures too.
CText {
    id: i_texte
    m_textRatio: 0.8
    style: Text.Outline
    styleColor: "black"
    Rectangle {
        z: -1
        visible: i_texte.text !== "" && i_texte.contentWidth > 0
        color: "#99000000"
        radius: height / 5
        width: Math.min(i_texte.width, i_texte.contentWidth) + height * 0.6
        height: i_texte.contentHeight * 1.1
        x: i_texte.effectiveHorizontalAlignment === Text.AlignRight ? i_texte.width - width + height * 0.3
           : i_texte.effectiveHorizontalAlignment === Text.AlignHCenter ? (i_texte.width - width) / 2
           : -height * 0.3
        y: (i_texte.height - height) / 2
    }
}
