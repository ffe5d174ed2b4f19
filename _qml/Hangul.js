.pragma library

// Splits Hangul text into compatibility jamo.

var CHO = ["ㄱ", "ㄲ", "ㄴ", "ㄷ", "ㄸ", "ㄹ", "ㅁ", "ㅂ", "ㅃ", "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅉ",
           "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"]
var JUNG = ["ㅏ", "ㅐ", "ㅑ", "ㅒ", "ㅓ", "ㅔ", "ㅕ", "ㅖ", "ㅗ", ["ㅗ", "ㅏ"], ["ㅗ", "ㅐ"],
            ["ㅗ", "ㅣ"], "ㅛ", "ㅜ", ["ㅜ", "ㅓ"], ["ㅜ", "ㅔ"], ["ㅜ", "ㅣ"], "ㅠ", "ㅡ",
            ["ㅡ", "ㅣ"], "ㅣ"]
var JONG = ["", "ㄱ", "ㄲ", ["ㄱ", "ㅅ"], "ㄴ", ["ㄴ", "ㅈ"], ["ㄴ", "ㅎ"], "ㄷ", "ㄹ",
            ["ㄹ", "ㄱ"], ["ㄹ", "ㅁ"], ["ㄹ", "ㅂ"], ["ㄹ", "ㅅ"], ["ㄹ", "ㅌ"], ["ㄹ", "ㅍ"],
            ["ㄹ", "ㅎ"], "ㅁ", "ㅂ", ["ㅂ", "ㅅ"], "ㅅ", "ㅆ", "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ",
            "ㅎ"]
// Cluster letters written alone, with the parts they stand for.
var CLUSTER = { "ㄳ": ["ㄱ", "ㅅ"], "ㄵ": ["ㄴ", "ㅈ"], "ㄶ": ["ㄴ", "ㅎ"], "ㄺ": ["ㄹ", "ㄱ"],
                "ㄻ": ["ㄹ", "ㅁ"], "ㄼ": ["ㄹ", "ㅂ"], "ㄽ": ["ㄹ", "ㅅ"], "ㄾ": ["ㄹ", "ㅌ"],
                "ㄿ": ["ㄹ", "ㅍ"], "ㅀ": ["ㄹ", "ㅎ"], "ㅄ": ["ㅂ", "ㅅ"] }
var VOWEL = { "ㅘ": ["ㅗ", "ㅏ"], "ㅙ": ["ㅗ", "ㅐ"], "ㅚ": ["ㅗ", "ㅣ"], "ㅝ": ["ㅜ", "ㅓ"],
              "ㅞ": ["ㅜ", "ㅔ"], "ㅟ": ["ㅜ", "ㅣ"], "ㅢ": ["ㅡ", "ㅣ"] }

var FIRST = 44032
var LAST = 55203

function push(out, part) {
    if (Array.isArray(part)) {
        for (var i = 0; i < part.length; ++i)
            out.push(part[i])
    } else {
        out.push(part)
    }
}

function letters(c) {
    var n = c.charCodeAt(0)
    var out = []
    if (n >= FIRST && n <= LAST) {
        var s = n - FIRST
        var f = s % 28
        var m = ((s - f) / 28) % 21
        var i = Math.floor((s - f) / 28 / 21)
        out.push(CHO[i])
        push(out, JUNG[m])
        if (f > 0)
            push(out, JONG[f])
    } else if (CLUSTER.hasOwnProperty(c)) {
        push(out, CLUSTER[c])
    } else if (VOWEL.hasOwnProperty(c)) {
        push(out, VOWEL[c])
    } else {
        out.push(c)
    }
    return out
}

function disassemble(text, grouped) {
    if (text === null || text === undefined)
        throw new Error("Arguments cannot be null")
    if (Array.isArray(text))
        text = text.join("")
    text = String(text)
    var result = []
    for (var k = 0; k < text.length; ++k) {
        var l = letters(text.charAt(k))
        if (grouped)
            result.push(l)
        else
            push(result, l)
    }
    return result
}
