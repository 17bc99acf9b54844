/*
 * Supplies a script, as one JavaScript string, that lets a question page be answered from the
 * keyboard. Run in the page, it marks the window so that a second run adds no second set of
 * listeners. It tracks the question last clicked or focused. On a plain letter or digit it first
 * tries to choose an option of the working question, and only when none matches does it use N and
 * P to move between questions.
 */
#include "pages/PageKeys.h"

namespace pages {

// Questions are elements whose id starts with "problem_". Their options are the elements named
// "answer_" plus what follows those 8 characters, so problem_12 owns answer_12. A question that is
// itself a drop-down is its own only control. A digit picks by place, so 3 takes the third option.
// A letter takes the option whose value is that letter in upper case. In a drop-down, the option
// valued 'daan' is left out of both.
QString questionKeysScript()
{
    // The working question is the one holding the focus. Failing that, it is the one last clicked
    // or focused, while it is on screen. Failing that, it is the first whose bottom lies below the
    // top of the view, and otherwise the last. A radio option already checked is not clicked
    // again, while a check box is clicked each time and so toggles. Going to a question scrolls to
    // its point_ marker (numbered from 1) when that marker has height. When the question's group
    // fits on the screen, it scrolls to the group instead.
    return QStringLiteral(R"js((function(){
if (window.ztQuestionKeys) return;
window.ztQuestionKeys = true;
var questions = function(){ return Array.prototype.slice.call(document.querySelectorAll('[id^="problem_"]')); };
var controls = function(q){
  if (q.tagName === 'SELECT') return [q];
  return Array.prototype.slice.call(document.getElementsByName('answer_' + q.id.substring(8)));
};
// The question a node belongs to: the last one that starts before it.
var owner = function(qs, n){
  for (var i = qs.length - 1; i >= 0; --i) {
    if (qs[i] === n || qs[i].contains(n) || controls(qs[i]).indexOf(n) >= 0) return i;
    if (qs[i].compareDocumentPosition(n) & Node.DOCUMENT_POSITION_FOLLOWING) return i;
  }
  return -1;
};
var onScreen = function(e){
  var r = e.getBoundingClientRect();
  return r.bottom > 0 && r.top < window.innerHeight;
};
var current = -1;
document.addEventListener('mousedown', function(e){ current = owner(questions(), e.target); }, true);
document.addEventListener('focusin', function(e){ if (e.target !== document.body) current = owner(questions(), e.target); }, true);
var working = function(qs){
  var a = document.activeElement;
  if (a && a !== document.body) { var i = owner(qs, a); if (i >= 0) return i; }
  if (current >= 0 && current < qs.length && onScreen(qs[current])) return current;
  for (var j = 0; j < qs.length; ++j) if (qs[j].getBoundingClientRect().bottom > 0) return j;
  return qs.length - 1;
};
var go = function(qs, i){
  if (i < 0 || i >= qs.length) return;
  current = i;
  var q = qs[i];
  var point = document.getElementById('point_' + (i + 1));
  var target = point && point.getBoundingClientRect().height > 0 ? point : q;
  // A question of a group (shared options, a shared stem) keeps what its
  // group shares in sight above it, as long as both fit on the screen.
  var box = q.closest('.wk');
  if (box && box.querySelectorAll('[id^="problem_"]').length > 1) {
    var next = i + 1 < qs.length && box.contains(qs[i + 1]) ? qs[i + 1] : null;
    var end = next ? next.getBoundingClientRect().top : Math.min(box.getBoundingClientRect().bottom,
                                                                  q.getBoundingClientRect().bottom + 80);
    if (end - box.getBoundingClientRect().top <= window.innerHeight) target = box;
  }
  target.scrollIntoView({block: 'start'});
  var first = controls(q)[0] || q;
  first.focus({preventScroll: true});
};
var choose = function(q, key){
  var cs = controls(q);
  if (!cs.length) return false;
  var letter = /^[a-z]$/i.test(key) ? key.toUpperCase() : '';
  var place = /^[1-9]$/.test(key) ? parseInt(key, 10) - 1 : -1;
  if (cs[0].tagName === 'SELECT') {
    var s = cs[0];
    var values = Array.prototype.map.call(s.options, function(o){ return o.value; }).filter(function(v){ return v !== 'daan'; });
    var v = letter ? (values.indexOf(letter) >= 0 ? letter : '') : (values[place] || '');
    if (!v) return false;
    if (s.value !== v) { s.value = v; s.dispatchEvent(new Event('change', {bubbles: true})); }
    s.focus({preventScroll: true});
    return true;
  }
  var c = null;
  for (var i = 0; i < cs.length && !c; ++i) if (letter && cs[i].value === letter) c = cs[i];
  if (!letter && place >= 0) c = cs[place] || null;
  if (!c || c.disabled) return false;
  c.focus({preventScroll: true});
  if (c.type === 'checkbox' || !c.checked) c.click();
  return true;
};
document.addEventListener('keydown', function(e){
  if (e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
  var t = e.target;
  // A drop-down stays with us: its own typing would pick by the first
  // character of the options' text, and N and P would not leave it.
  if (t && (t.tagName === 'TEXTAREA' || t.isContentEditable ||
            (t.tagName === 'INPUT' && !/^(radio|checkbox|button|submit)$/i.test(t.type)))) return;
  var k = e.key || '';
  if (k.length !== 1 || !/^[a-z1-9]$/i.test(k)) return;
  var qs = questions();
  if (!qs.length) return;
  var i = working(qs);
  if (choose(qs[i], k)) { e.preventDefault(); return; }
  if (k === 'n' || k === 'N') { go(qs, i + 1); e.preventDefault(); }
  else if (k === 'p' || k === 'P') { go(qs, i - 1); e.preventDefault(); }
}, false);
})();)js");
}

} // namespace pages
