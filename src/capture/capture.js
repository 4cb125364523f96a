// Field marking and the capture for the capture browser. Runs in an isolated world of the top
// frame only, so the page's own scripts see neither this object nor the channel to the window
// (the channel script, qwebchannel.js, is placed before this text).
//
// Nothing here listens to or posts a window message, and no channel of any kind leads to a
// frame: any script of the page, in any frame, would see such messages and could answer them
// first. Fields in frames of the page's own origin are reached from here, through each frame's
// document, so only the user's real click chooses a field and the capture types and submits
// there itself. Frames of other origins cannot be reached: the window offers their page as a
// page of its own instead (see frameAt).
(function () {
  'use strict';
  if (window !== window.top) return;
  const kHover = '#FFFF00';
  const kChosen = '#FF0000';
  // Inline properties the marks set; each field gets its own values back.
  const kMarkProperties = [
    'border-top-width', 'border-right-width', 'border-bottom-width', 'border-left-width',
    'border-top-style', 'border-right-style', 'border-bottom-style', 'border-left-style',
    'border-top-color', 'border-right-color', 'border-bottom-color', 'border-left-color',
    'outline-width', 'outline-style', 'outline-color', 'outline-offset',
  ];
  let bridge = null;
  let hovered = null;  // {el, saved}
  let chosen = null;   // {el, saved}
  let capture = null;  // the capture under way
  // The last restore asked for, tried again in frame documents that come later.
  let restoring = null;
  // The documents whose events are heard: this one and those of its same-origin frames.
  const watched = new WeakSet();
  // Calls for the window made before the channel was up.
  const pending = [];

  // ---- Which fields are offered, and their marks ----

  function offered(el) {
    if (!el || el.nodeType !== 1 || el.disabled || el.readOnly) return false;
    const tag = el.localName;
    if (tag === 'textarea') return oneLineBox(el);
    if (tag !== 'input') return false;
    // A missing or unknown type reads as "text".
    return ['text', 'search', 'url'].includes(String(el.type).toLowerCase());
  }
  // A text area is a search box when it is used as a one-line box: one row, or marked by the
  // page as its search. A multi-line text area is for messages, not searches.
  function oneLineBox(el) {
    if (el.getAttribute('rows') !== null && el.rows === 1) return true;
    if (String(el.getAttribute('enterkeyhint')).toLowerCase() === 'search') return true;
    const namesSearch = (name) => /search/i.test(el.getAttribute(name) || '');
    if (['aria-label', 'name', 'placeholder'].some(namesSearch)) return true;
    for (let node = el.parentNode; node;) {
      if (node.nodeType === 1 &&
          (node.localName === 'search' ||
           String(node.getAttribute('role')).toLowerCase().split(/\s+/).includes('search'))) {
        return true;
      }
      node = node.parentNode || (node.nodeType === 11 ? node.host : null);
    }
    return false;
  }
  // The element under the event, inside open shadow roots too.
  function targetOf(e) {
    const path = typeof e.composedPath === 'function' ? e.composedPath() : [];
    return path.length > 0 ? path[0] : e.target;
  }
  function saveMarks(el) {
    return kMarkProperties.map(
        (name) => [name, el.style.getPropertyValue(name), el.style.getPropertyPriority(name)]);
  }
  function putBack(el, saved) {
    for (const [name, value, priority] of saved) {
      if (value === '') el.style.removeProperty(name);
      else el.style.setProperty(name, value, priority);
    }
  }
  // The border and the outline both: the browser draws its focus ring as an outline, which
  // would hide a border-only mark on the field the click has just focused.
  function mark(el, colour) {
    el.style.setProperty('border-width', '2px', 'important');
    el.style.setProperty('border-style', 'solid', 'important');
    el.style.setProperty('border-color', colour, 'important');
    el.style.setProperty('outline', '2px solid ' + colour, 'important');
    el.style.setProperty('outline-offset', '0px', 'important');
  }

  function enter(el) {
    if (!offered(el) || hovered || (chosen && chosen.el === el)) return;
    hovered = {el: el, saved: saveMarks(el)};
    mark(el, kHover);
  }
  function leave(el) {
    if (!hovered || hovered.el !== el) return;
    if (chosen && chosen.el === el) mark(el, kChosen);
    else putBack(el, hovered.saved);
    hovered = null;
  }
  function choose(el) {
    if (!offered(el) || (chosen && chosen.el === el)) return;
    unchoose();
    // A field clicked was hovered first: what it had then is its own.
    const saved = (hovered && hovered.el === el) ? hovered.saved : saveMarks(el);
    chosen = {el: el, saved: saved};
    mark(el, kChosen);
    tell('fieldChosen');
  }
  function unchoose() {
    if (!chosen) return;
    putBack(chosen.el, chosen.saved);
    chosen = null;
  }

  // ---- The page's documents ----

  function isFrame(el) {
    return !!el && el.nodeType === 1 && (el.localName === 'iframe' || el.localName === 'frame');
  }
  // A frame's document, when its origin lets this world in.
  function frameDocument(frame) {
    try {
      return frame.contentDocument || null;
    } catch (e) {
      return null;
    }
  }
  function watchFrame(frame) {
    const doc = frameDocument(frame);
    if (doc) watch(doc);
  }
  function watchFramesIn(node) {
    if (isFrame(node)) watchFrame(node);
    if (typeof node.querySelectorAll !== 'function') return;
    for (const frame of Array.from(node.querySelectorAll('iframe, frame'))) watchFrame(frame);
  }
  // Hears the user's mouse in `doc`, and in its frames' documents, those added later and those
  // a frame loads later too. Only the user's own mouse counts, not events a page script makes
  // up.
  function watch(doc) {
    if (watched.has(doc)) return;
    watched.add(doc);
    doc.addEventListener('mouseover', (e) => {
      if (!e.isTrusted) return;
      const target = targetOf(e);
      enter(target);
      // The window says what a click in a frame of another origin does.
      if (isFrame(target) && !frameDocument(target) && target.src) {
        tell('foreignFrameHovered', String(target.src));
      }
    }, true);
    doc.addEventListener('mousemove', (e) => e.isTrusted && enter(targetOf(e)), true);
    doc.addEventListener('mouseout', (e) => e.isTrusted && leave(targetOf(e)), true);
    doc.addEventListener('mouseup', (e) => {
      if (e.isTrusted && e.button === 0) choose(targetOf(e));
    }, true);
    // A frame's load does not bubble, but passes here on its way to the frame element.
    doc.addEventListener('load', (e) => isFrame(e.target) && watchFrame(e.target), true);
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of Array.from(change.addedNodes)) watchFramesIn(node);
      }
    }).observe(doc, {childList: true, subtree: true});
    watchFramesIn(doc);
    if (doc !== document && restoring && !chosen) restoreIn(doc, restoring);
  }
  // This document, and the documents of its frames, each after the document that holds it.
  function documents() {
    const list = [];
    const add = (doc) => {
      list.push(doc);
      for (const frame of Array.from(doc.querySelectorAll('iframe, frame'))) {
        const inner = frameDocument(frame);
        if (inner) add(inner);
      }
    };
    add(document);
    return list;
  }

  // ---- Where a field is, so an edit finds it again ----

  // Selectors from the document down through each shadow root to the field.
  function pathOf(el) {
    const path = [];
    let node = el;
    while (node) {
      const root = node.getRootNode();
      path.unshift(selectorIn(root, node));
      // A frame's nodes come from its own realm: no instanceof across documents.
      node = root.nodeType === 11 && root.host ? root.host : null;
    }
    return path;
  }
  function selectorIn(root, el) {
    const tag = el.localName;
    const unique = (selector) => {
      try {
        return root.querySelectorAll(selector).length === 1 ? selector : null;
      } catch (e) {
        return null;
      }
    };
    if (el.id) {
      const byId = unique('#' + CSS.escape(el.id));
      if (byId) return byId;
    }
    const name = el.getAttribute('name');
    if (name) {
      const byName = unique(tag + '[name="' + CSS.escape(name) + '"]');
      if (byName) return byName;
    }
    // The chain of positions up to the root.
    const steps = [];
    for (let node = el; node && node.parentNode && node !== root; node = node.parentNode) {
      if (node.nodeType !== 1) break;
      let index = 1;
      for (let s = node.previousElementSibling; s; s = s.previousElementSibling) {
        if (s.localName === node.localName) ++index;
      }
      steps.unshift(node.localName + ':nth-of-type(' + index + ')');
      if (node.parentNode === root) break;
    }
    return steps.join(' > ');
  }
  function findPath(doc, path) {
    let root = doc;
    let el = null;
    for (let i = 0; i < path.length; ++i) {
      try {
        el = root.querySelector(String(path[i]));
      } catch (e) {
        return null;
      }
      if (!el) return null;
      if (i + 1 < path.length) {
        root = el.shadowRoot;
        if (!root) return null;
      }
    }
    return el;
  }

  // ---- What a form holds ----

  function lines(text) {
    return String(text).replace(/\r\n|\r|\n/g, '\r\n');
  }
  function formOf(el) {
    return el.form || null;
  }
  function isPassword(el) {
    return el.localName === 'input' && String(el.type).toLowerCase() === 'password';
  }
  // The password fields a submission from `el` can read: its form's and its document's.
  function passwordFields(el, form) {
    const found = new Set(Array.from(el.ownerDocument.getElementsByTagName('input')));
    if (form) for (const control of Array.from(form.elements)) found.add(control);
    return Array.from(found).filter(isPassword);
  }

  // The form's controls as the engine records them, in document order. What a password field
  // holds is never kept.
  function records(form, field) {
    const list = [];
    if (!form) return list;
    for (const el of Array.from(form.elements)) {
      try {
        const tag = el.localName;
        if (el === field) continue;
        if (tag === 'input') {
          const type = String(el.type).toLowerCase();
          if (['text', 'search', 'url', 'hidden', 'file', 'image'].includes(type)) {
            if (el.value === '' || type === 'hidden') continue;
            list.push(['input', el.name, type, el.value]);
          } else if (type === 'checkbox') {
            if (el.checked) list.push(['input', el.name, type, el.value === '' ? 'on' : el.value]);
          } else if (type === 'radio') {
            if (el.checked) list.push(['input', el.name, type, el.value]);
          }
        } else if (tag === 'select') {
          if (el.options.length === 0) continue;
          const option = el.options[el.selectedIndex];
          list.push(['select', el.name, '', option ? option.value : '']);
        } else if (tag === 'textarea') {
          if (!el.disabled) list.push(['textarea', el.name, '', el.value]);
        }
      } catch (e) {
        // A control that cannot be read is left out; the others still count.
      }
    }
    return list;
  }
  function entriesOf(formData) {
    const list = [];
    for (const [name, value] of formData) {
      list.push([lines(name), typeof value === 'string' ? lines(value) : value.name]);
    }
    return list;
  }

  // ---- Typing and Enter, as a person does ----

  function setValue(el, text) {
    const proto = el.localName === 'textarea' ? HTMLTextAreaElement.prototype
                                              : HTMLInputElement.prototype;
    // The element's own setter, past any a page's framework put on the element.
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, text);
  }
  function typeInto(el, text) {
    setValue(el, text);
    el.dispatchEvent(new InputEvent('input', {
      bubbles: true, composed: true, inputType: 'insertText', data: text,
    }));
  }
  function keyEvent(type, view) {
    const init = {
      key: 'Enter', code: 'Enter', keyCode: 13, which: 13, charCode: type === 'keypress' ? 13 : 0,
      bubbles: true, cancelable: true, composed: true, view: view,
    };
    const event = new KeyboardEvent(type, init);
    // Older pages read the legacy codes, which not every engine takes from the dictionary.
    for (const [name, value] of [['keyCode', 13], ['which', 13], ['charCode', init.charCode]]) {
      if (event[name] !== value) Object.defineProperty(event, name, {get: () => value});
    }
    return event;
  }
  // What Enter in a form's field does when nothing stops it: the form's default button is
  // clicked, or the form is sent.
  function submitImplicitly(form) {
    for (const el of Array.from(form.elements)) {
      const tag = el.localName;
      const type = String(el.type).toLowerCase();
      const submits = (tag === 'button' && type === 'submit') ||
                      (tag === 'input' && (type === 'submit' || type === 'image'));
      if (!submits) continue;
      if (el.disabled) break;
      el.click();
      return;
    }
    form.requestSubmit();
  }
  // A text area's Enter would only start a new line: for a one-line box in a form, OK sends
  // the form as its button does, as it does for every other field.
  function pressEnter(el, form) {
    const view = el.ownerDocument.defaultView;
    let go = el.dispatchEvent(keyEvent('keydown', view));
    if (go) go = el.dispatchEvent(keyEvent('keypress', view));
    if (go && form) submitImplicitly(form);
    el.dispatchEvent(keyEvent('keyup', view));
  }

  // ---- The capture ----

  const here = {
    // Types the probe into the chosen field and presses Enter in it; the window stops the
    // navigation or notes the address change that follows.
    begin: function (probe) {
      if (!chosen || !chosen.el.isConnected) return {error: 'nofield'};
      const el = chosen.el;
      const form = formOf(el);
      if (form && /^\s*vbscript:/i.test(form.getAttribute('action') || '')) {
        return {error: 'vbscript'};
      }
      try {
        capture = {
          el: el, form: form, entries: null, value: el.value,
          target: form ? form.getAttribute('target') : null,
          noValidate: form ? form.noValidate : false,
          // What the user typed into password fields stays out of the address and the entries,
          // whatever the fields are called: they are empty while the form is sent.
          passwords: passwordFields(el, form).map((field) => [field, field.value]),
        };
        for (const [field] of capture.passwords) setValue(field, '');
        if (form) {
          // The results come to this window, whatever the page asked for, and a text that a
          // field's own checks would refuse is sent all the same.
          form.target = '';
          form.noValidate = true;
          // The first formdata event carries the browser's own entries, after the page's
          // handlers had their say.
          form.ownerDocument.addEventListener('formdata', (e) => {
            if (capture && capture.entries === null && e.target === capture.form) {
              capture.entries = entriesOf(e.formData);
            }
          }, true);
        }
        el.focus();
        typeInto(el, String(probe));
        pressEnter(el, form);
        return {ok: true, inFrame: el.ownerDocument !== document, inForm: !!form};
      } catch (e) {
        return {error: 'script', message: String(e)};
      }
    },
    // What the capture sent and what the form holds now; the field gets its text back.
    finish: function () {
      const c = capture;
      if (!c || !chosen) return {error: 'nofield'};
      const form = c.form;
      const result = {
        formName: form ? (form.getAttribute('name') || '') : '',
        inputName: c.el.name || '',
        fieldPath: pathOf(c.el),
        // The engine belongs to the page as it was loaded, whichever frame holds the form; the
        // form sends in its own document's charset.
        url: document.URL,
        title: document.title,
        charset: c.el.ownerDocument.characterSet,
        method: form ? String(form.method).toLowerCase() : 'get',
        enctype: form ? (form.getAttribute('enctype') || '') : '',
        entries: c.entries,
        records: records(form, c.el),
      };
      here.abort();
      return result;
    },
    // Puts the field and its form back as they were before the capture.
    abort: function () {
      const c = capture;
      capture = null;
      if (!c) return true;
      for (const [field, value] of c.passwords) {
        try {
          setValue(field, value);
        } catch (e) {
          // A field the page has changed into another kind keeps what it holds now.
        }
      }
      try {
        typeInto(c.el, c.value);
        if (c.form) {
          if (c.target === null) c.form.removeAttribute('target');
          else c.form.setAttribute('target', c.target);
          c.form.noValidate = c.noValidate;
        }
      } catch (e) {
        // The page may have taken the field away.
      }
      return true;
    },
  };

  // Puts a captured engine's form values back in `doc` and chooses its search field there when
  // none is chosen yet.
  function restoreIn(doc, r) {
    const {formName, inputName, saved, path} = r;
    const find = (kind, name, type) => {
      for (const record of saved) {
        if (record.length >= 4 && record[0] === kind && record[1] === name && record[2] === type) {
          return record[3];
        }
      }
      return '';
    };
    // The path leads to the field within its own document: a frame with a field at the same
    // place is told apart by the form and field names.
    let field = Array.isArray(path) && path.length > 0 ? findPath(doc, path) : null;
    if (field && (formOf(field) ? (formOf(field).getAttribute('name') || '') : '') !== formName) {
      field = null;
    }
    if (field && (field.name || '') !== inputName) field = null;
    for (const form of Array.from(doc.getElementsByTagName('form'))) {
      if ((form.getAttribute('name') || '') !== formName) continue;
      for (const el of Array.from(form.elements)) {
        const tag = el.localName;
        if (tag === 'textarea') {
          const v = find(tag, el.name, '');
          if (v !== '') el.value = v;
          if (!field && el.name === inputName && inputName !== '') field = el;
        } else if (tag === 'select') {
          const v = find(tag, el.name, '');
          for (const option of Array.from(el.options)) {
            if (option.value === v) {
              el.selectedIndex = option.index;
              break;
            }
          }
        } else if (tag === 'input') {
          const type = String(el.type).toLowerCase();
          const v = find(tag, el.name, type);
          if (v !== '' && type !== 'password') {
            if (type === 'checkbox' || type === 'radio') {
              el.value = v;
              el.checked = true;
            } else if (type !== 'hidden') {
              el.value = v;
            }
          }
          if (!field && offered(el) && el.name === inputName && inputName !== '') field = el;
        }
      }
    }
    if (!chosen && field && offered(field)) choose(field);
  }

  // ---- The window's calls ----

  // Calls the window through the channel, or as soon as it is up.
  function tell(name, argument) {
    if (!bridge) pending.push([name, argument]);
    else if (argument === undefined) bridge[name]();
    else bridge[name](argument);
  }

  window.kvCapture = {
    begin: (probe) => here.begin(String(probe)),
    finish: () => here.finish(),
    abort: () => here.abort(),
    // Gives whether a field was chosen: in this document, else in the first frame document that
    // holds it. Frame documents that load later are tried as they come.
    restore: function (formName, inputName, saved, path) {
      restoring = {
        formName: String(formName), inputName: String(inputName),
        saved: Array.isArray(saved) ? saved : [], path: path,
      };
      for (const doc of documents()) restoreIn(doc, restoring);
      return !!chosen;
    },
    hasChosen: () => !!chosen && chosen.el.isConnected,
    // The address of the frame of another origin under the point (in this document's
    // coordinates), through frames of this origin; empty when none is there.
    frameAt: function (x, y) {
      let doc = document;
      for (let depth = 0; depth < 32; ++depth) {
        let el = doc.elementFromPoint(x, y);
        while (el && el.shadowRoot) {
          const inner = el.shadowRoot.elementFromPoint(x, y);
          if (!inner || inner === el) break;
          el = inner;
        }
        if (!isFrame(el)) return '';
        const inner = frameDocument(el);
        if (!inner) return String(el.src || '');
        const box = el.getBoundingClientRect();
        const style = el.ownerDocument.defaultView.getComputedStyle(el);
        x -= box.left + el.clientLeft + (parseFloat(style.paddingLeft) || 0);
        y -= box.top + el.clientTop + (parseFloat(style.paddingTop) || 0);
        doc = inner;
      }
      return '';
    },
  };

  watch(document);
  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      bridge = channel.objects.bridge;
      for (const [name, argument] of pending.splice(0)) tell(name, argument);
    });
  }
})();
