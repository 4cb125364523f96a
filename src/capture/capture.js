// Field highlighting and form capture for the capture browser. Runs in an isolated world of
// every frame of the page, so the page's own scripts see neither this object nor the channel to
// the window. The channel exists only in the top frame (the channel script, qwebchannel.js, is
// placed before this text): frames talk to the top frame's copy of this script by posting
// messages, and it forwards the window's commands to them the same way. Page scripts can see
// those messages, so each carries the window's secret and anything without it is ignored.
(function () {
  'use strict';
  const kSecret = '@SECRET@';
  const isTop = window === window.top;
  const kHover = ['2px', '#FFFF00', 'solid'];
  const kChosen = ['2px', '#FF0000', 'solid'];
  let bridge = null;
  let hovered = null;  // {el, border: [width, colour, style]}
  let chosen = null;
  let lastHoveredBorder = ['', '', ''];
  let capture = null;  // {form, entries}
  // In the top frame: the frame whose copy holds the chosen field, when not this one.
  let chosenFrame = null;
  // Calls for the window made before the channel was up.
  const pending = [];

  function isTextInput(el) {
    return !!el && el.nodeType === 1 && el.tagName.toLowerCase() === 'input' &&
        String(el.type).toLowerCase() === 'text';
  }
  // Fields of a page without any form cannot be searched from: they are never offered.
  function offered(el) {
    return isTextInput(el) && el.ownerDocument.getElementsByTagName('form').length > 0;
  }
  function borderOf(el) {
    return [el.style.borderWidth, el.style.borderColor, el.style.borderStyle];
  }
  function setBorder(el, border) {
    el.style.borderWidth = border[0];
    el.style.borderColor = border[1];
    el.style.borderStyle = border[2];
  }

  function enter(el) {
    if (!offered(el) || hovered || (chosen && chosen.el === el)) return;
    lastHoveredBorder = borderOf(el);
    setBorder(el, kHover);
    hovered = {el: el, border: lastHoveredBorder};
  }
  function leave(el) {
    if (!hovered || !isTextInput(el)) return;
    if (chosen && chosen.el === el) setBorder(el, kChosen);
    else setBorder(hovered.el, hovered.border);
    hovered = null;
  }
  function choose(el) {
    if (!isTextInput(el) || (chosen && chosen.el === el)) return;
    if (chosen) setBorder(chosen.el, chosen.border);
    // A field clicked was hovered first: what it had then is its own border.
    const border = (hovered && hovered.el === el) ? hovered.border : borderOf(el);
    chosen = {el: el, border: border};
    setBorder(el, kChosen);
    // One chosen field across all frames: the top frame clears the others.
    if (isTop) {
      takeChoice(null);
      tell('fieldChosen');
    } else {
      post(window.top, {type: 'chosen'});
    }
  }
  function unchoose() {
    if (!chosen) return;
    setBorder(chosen.el, chosen.border);
    chosen = null;
  }

  function post(target, message) {
    message.kv = kSecret;
    target.postMessage(message, '*');
  }
  // Calls the window through the channel, or as soon as it is up.
  function tell(name, argument) {
    if (!bridge) pending.push([name, argument]);
    else if (argument === undefined) bridge[name]();
    else bridge[name](argument);
  }
  // The top frame: the chosen field is now in `frame` (null: in this frame).
  function takeChoice(frame) {
    if (frame) unchoose();
    if (chosenFrame && chosenFrame !== frame) post(chosenFrame, {type: 'unchoose'});
    chosenFrame = frame;
  }
  function framesOf(win) {
    const list = [];
    for (let i = 0; i < win.frames.length; ++i) {
      list.push(win.frames[i]);
      list.push(...framesOf(win.frames[i]));
    }
    return list;
  }

  // Only the user's own mouse counts, not events a page script makes up.
  document.addEventListener('mouseover', (e) => e.isTrusted && enter(e.target), true);
  document.addEventListener('mousemove', (e) => e.isTrusted && enter(e.target), true);
  document.addEventListener('mouseout', (e) => e.isTrusted && leave(e.target), true);
  document.addEventListener('mouseup', (e) => {
    if (e.isTrusted && e.button === 0 && offered(e.target)) choose(e.target);
  }, true);

  function lines(text) {
    return String(text).replace(/\r\n|\r|\n/g, '\r\n');
  }

  // The form's controls as the engine records them, in document order.
  function records(form, field) {
    const list = [];
    for (const el of Array.from(form.elements)) {
      try {
        const tag = el.tagName.toLowerCase();
        if (tag === 'input') {
          const type = String(el.type).toLowerCase();
          if (['text', 'hidden', 'file', 'image', 'password'].includes(type)) {
            if (el.value === '' || type === 'hidden' || el === field) continue;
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

  // What this frame does for the window; the top frame's api below routes to the frame that
  // holds the chosen field.
  const here = {
    // Types the marker into the chosen field and submits its form; the window stops the
    // navigation that follows.
    begin: function (marker) {
      if (!chosen || !chosen.el.isConnected) return {error: 'nofield'};
      let form = chosen.el.parentElement;
      while (form && form.tagName.toLowerCase() !== 'form') form = form.parentElement;
      if (!form) return {error: 'noform'};
      try {
        chosen.el.value = marker;
        form.target = '';
        capture = {form: form, entries: null};
        // The first formdata event carries the browser's own entries, after the page's
        // handlers had their say; a script action may submit the form a second time.
        form.ownerDocument.addEventListener('formdata', (e) => {
          if (capture && capture.entries === null && e.target === capture.form) {
            capture.entries = entriesOf(e.formData);
          }
        }, true);
        const action = form.getAttribute('action') || '';
        // Such an action cannot run in this browser: a submission that does not navigate.
        if (/^\s*vbscript:/i.test(action)) return {ok: true};
        HTMLFormElement.prototype.submit.call(form);
        return {ok: true};
      } catch (e) {
        return {error: 'script', message: String(e)};
      }
    },
    // What the submission sent and what the form holds now.
    finish: function () {
      const c = capture;
      capture = null;
      if (!c || !chosen) return {error: 'nofield'};
      const form = c.form;
      return {
        formName: form.getAttribute('name') || '',
        inputName: chosen.el.name,
        url: document.URL,
        title: document.title,
        charset: document.characterSet,
        method: String(form.method).toLowerCase(),
        methodAttribute: form.getAttribute('method') || '',
        enctype: form.getAttribute('enctype') || '',
        entries: c.entries,
        records: records(form, chosen.el),
      };
    },
    // Puts a captured engine's form values back and, when `mark` is set, chooses its search
    // field.
    restore: function (formName, inputName, saved, mark) {
      const find = (kind, name, type) => {
        for (const r of saved) {
          if (r.length >= 4 && r[0] === kind && r[1] === name && r[2] === type) return r[3];
        }
        return '';
      };
      for (const form of Array.from(document.getElementsByTagName('form'))) {
        if ((form.getAttribute('name') || '') !== formName) continue;
        for (const el of Array.from(form.elements)) {
          const tag = el.tagName.toLowerCase();
          if (tag === 'textarea') {
            const v = find(tag, el.name, '');
            if (v !== '') el.value = v;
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
            const v = find(tag, el.name, el.type);
            if (v !== '') {
              if (type === 'checkbox' || type === 'radio') {
                el.value = v;
                el.checked = true;
              } else if (type !== 'hidden') {
                el.value = v;
              }
            }
            if (mark && type === 'text' && el.name === inputName) choose(el);
          }
        }
      }
      return !!chosen;
    },
  };

  const api = {
    // Each gives its answer, or {pending: true} when the frame that holds the chosen field
    // answers later, through the channel.
    begin: function (marker) {
      if (chosen || !chosenFrame) return here.begin(marker);
      post(chosenFrame, {type: 'begin', marker: marker});
      return {pending: true};
    },
    finish: function () {
      if (chosen || !chosenFrame) return here.finish();
      post(chosenFrame, {type: 'finish'});
      return {pending: true};
    },
    // Gives whether this frame's field was chosen; a frame's field is told through the channel.
    restore: function (formName, inputName, saved) {
      // Frames come before the page that holds them: a field found in the page is the last
      // one found, and stays chosen.
      const found = here.restore(formName, inputName, saved, true);
      for (const frame of framesOf(window)) {
        post(frame, {type: 'restore', formName: formName, inputName: inputName, saved: saved,
                     mark: !found});
      }
      return found;
    },
    hasChosen: function () {
      return !!chosen || !!chosenFrame;
    },
  };

  function fromTop(e) {
    const m = e.data;
    if (m.type === 'unchoose') {
      unchoose();
    } else if (m.type === 'begin') {
      post(window.top, {type: 'began', result: here.begin(String(m.marker))});
    } else if (m.type === 'finish') {
      post(window.top, {type: 'finished', result: here.finish()});
    } else if (m.type === 'restore' && Array.isArray(m.saved)) {
      here.restore(String(m.formName), String(m.inputName), m.saved, !!m.mark);
    }
  }
  function fromFrame(e) {
    const m = e.data;
    if (m.type === 'chosen') {
      takeChoice(e.source);
      tell('fieldChosen');
    } else if (m.type === 'began' && m.result) {
      tell('began', m.result);
    } else if (m.type === 'finished' && m.result) {
      // The engine belongs to the page as it was loaded, whichever frame held the form.
      if (!m.result.error) {
        m.result.url = document.URL;
        m.result.title = document.title;
      }
      tell('finished', m.result);
    }
  }
  window.addEventListener('message', (e) => {
    if (!e.data || typeof e.data !== 'object' || e.data.kv !== kSecret) return;
    if (isTop && e.source && e.source !== window) fromFrame(e);
    else if (!isTop && e.source === window.top) fromTop(e);
  });

  if (!isTop) return;
  window.kvCapture = api;

  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      bridge = channel.objects.bridge;
      for (const [name, argument] of pending.splice(0)) tell(name, argument);
    });
  }
})();
