import QtQuick 2.15
import QtGraphicalEffects 1.15

// Large text with a black drop shadow, readable over video.
CText {
    m_textRatio: 0.8
    layer.enabled: true
    layer.effect: DropShadow {
        radius: 3
        samples: 6
        color: "black"
    }
}
