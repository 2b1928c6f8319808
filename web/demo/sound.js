// The sounds of the game, made with Web Audio (nothing is fetched): a move,
// a capture, a check, the end. Browsers let a page sound only after a
// gesture, so the audio starts with the player's first tap or key.
import * as page from './state.js';

const { state } = page;
let audio = null;
export const played = { move: 0, capture: 0, check: 0, end: 0 };

// Each sound: notes of [frequency Hz, start s, length s, gain], with a
// touch of noise for the wood of a piece set down.
const SOUNDS = {
  move: { notes: [[520, 0, 0.07, 0.25]], knock: 0.35 },
  capture: { notes: [[300, 0, 0.1, 0.3]], knock: 0.6 },
  check: { notes: [[760, 0, 0.09, 0.22], [990, 0.09, 0.12, 0.22]], knock: 0.25 },
  end: { notes: [[523, 0, 0.16, 0.2], [659, 0.14, 0.16, 0.2], [784, 0.28, 0.3, 0.2]], knock: 0 },
};

function knock(at, gain) {
  const length = Math.floor(audio.sampleRate * 0.04);
  const buffer = audio.createBuffer(1, length, audio.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < length; i++) data[i] = (Math.random() * 2 - 1) * (1 - i / length) ** 3;
  const source = audio.createBufferSource();
  const volume = audio.createGain();
  volume.gain.value = gain;
  source.buffer = buffer;
  source.connect(volume).connect(audio.destination);
  source.start(at);
}

function sound(name) {
  if (!state.sound || !audio) return;
  const { notes, knock: knockGain } = SOUNDS[name];
  const now = audio.currentTime + 0.01;
  if (knockGain) knock(now, knockGain);
  for (const [frequency, start, length, gain] of notes) {
    const oscillator = audio.createOscillator();
    const volume = audio.createGain();
    oscillator.type = 'triangle';
    oscillator.frequency.value = frequency;
    volume.gain.setValueAtTime(gain, now + start);
    volume.gain.exponentialRampToValueAtTime(0.001, now + start + length);
    oscillator.connect(volume).connect(audio.destination);
    oscillator.start(now + start);
    oscillator.stop(now + start + length + 0.02);
  }
  played[name]++;
}

function wake() {
  if (audio || typeof AudioContext === 'undefined') return;
  audio = new AudioContext();
}

export function startSound() {
  for (const type of ['pointerdown', 'keydown']) addEventListener(type, wake, { capture: true, once: true });
  page.subscribe((how) => {
    if (how.sound) sound(how.sound);
  });
}
