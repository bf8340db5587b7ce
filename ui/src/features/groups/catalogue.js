// The colours and icons a group can take, and how an icon value names its file.
//
// An icon value is a folder of the page's icon set, "/", and a file name without ".svg",
// e.g. "System/apps-2-fill". Colours are kept as the exact texts chosen.

export const GROUP_COLOR_PALETTE = [
  { hex: '#3B82F6', name: 'blue' },
  { hex: '#6366F1', name: 'indigo' },
  { hex: '#8B5CF6', name: 'purple' },
  { hex: '#EC4899', name: 'pink' },
  { hex: '#EF4444', name: 'red' },
  { hex: '#F97316', name: 'orange' },
  { hex: '#F59E0B', name: 'yellow' },
  { hex: '#10B981', name: 'green' },
  { hex: '#14B8A6', name: 'teal' },
  { hex: '#06B6D4', name: 'cyan' },
  { hex: '#64748B', name: 'bluegray' },
  { hex: '#71717A', name: 'gray' },
];

export const DEFAULT_GROUP_FORM = Object.freeze({
  name: '',
  color: '#3B82F6',
  iconColor: '#ffffff',
  icon: 'System/apps-2-fill',
});

// Stems of the filled icons offered, by category, in the grid's order.
const STEMS = [
  ['System', [
    'apps-2', 'apps', 'star', 'lock', 'lock-password', 'lock-2', 'lock-unlock', 'lock-star', 'shield',
    'shield-keyhole', 'shield-star', 'shield-check', 'shield-cross', 'shield-flash', 'shield-user',
    'settings', 'settings-2', 'settings-3', 'settings-4', 'settings-5', 'settings-6', 'search', 'search-2',
    'search-eye', 'filter', 'filter-2', 'filter-3', 'filter-off', 'eye', 'eye-2', 'eye-close', 'eye-off',
    'history', 'time', 'timer', 'timer-2', 'timer-flash', 'alarm', 'alarm-add', 'alarm-snooze',
    'alarm-warning', 'notification-badge', 'information', 'information-2', 'error-warning', 'alert',
    'question', 'check', 'check-double', 'close', 'close-circle', 'close-large', 'add', 'add-box',
    'add-circle', 'add-large', 'delete-bin', 'delete-bin-2', 'delete-bin-5', 'refresh', 'loop-left',
    'loop-right', 'reset-left', 'reset-right', 'download', 'download-cloud', 'upload', 'upload-cloud',
    'share', 'share-box', 'share-circle', 'share-forward', 'login-box', 'login-circle', 'logout-box',
    'logout-circle', 'menu', 'menu-2', 'menu-3', 'menu-4', 'more', 'more-2', 'toggle', 'radio-button',
    'checkbox', 'checkbox-circle', 'dashboard', 'dashboard-horizontal', 'hourglass', 'hourglass-2',
    'star-half', 'star-s', 'star-off', 'thumb-up', 'thumb-down', 'spam', 'spam-2', 'spam-3', 'forbid',
    'forbid-2', 'prohibited', 'zoom-in', 'zoom-out', 'external-link', 'export', 'import', 'loader',
    'progress-1', 'progress-4', 'progress-8', 'function',
  ]],
  ['Business', [
    'briefcase', 'briefcase-2', 'briefcase-3', 'briefcase-4', 'briefcase-5', 'calendar', 'calendar-2',
    'calendar-check', 'calendar-event', 'calendar-schedule', 'calendar-todo', 'calendar-close', 'mail',
    'mail-open', 'mail-send', 'mail-add', 'mail-check', 'mail-close', 'mail-star', 'mail-unread',
    'mail-lock', 'inbox', 'inbox-2', 'inbox-archive', 'inbox-unarchive', 'archive', 'archive-2',
    'archive-drawer', 'archive-stack', 'bookmark', 'bookmark-2', 'bookmark-3', 'flag', 'flag-2',
    'triangular-flag', 'bar-chart', 'bar-chart-2', 'bar-chart-box', 'bar-chart-grouped',
    'bar-chart-horizontal', 'pie-chart', 'pie-chart-2', 'pie-chart-box', 'line-chart', 'area-chart',
    'donut-chart', 'presentation', 'slideshow', 'slideshow-2', 'slideshow-3', 'slideshow-4', 'cloud',
    'cloud-off', 'global', 'global-off', 'links', 'award', 'medal', 'medal-2', 'honour', 'verified-badge',
    'customer-service', 'customer-service-2', 'service', 'shake-hands', 'send-plane', 'send-plane-2',
    'reply', 'reply-all', 'printer', 'printer-cloud', 'projector', 'projector-2', 'profile', 'id-card',
    'info-card', 'pass-valid', 'pass-pending', 'pass-expired', 'stack', 'window', 'window-2',
    'advertisement', 'seo', 'calculator', 'at', 'attachment', 'record-mail', 'copyright', 'registered',
    'trademark', 'copyleft',
  ]],
  ['Buildings', [
    'home', 'home-2', 'home-3', 'home-4', 'home-5', 'home-6', 'home-7', 'home-8', 'home-9', 'home-office',
    'home-gear', 'home-heart', 'home-smile', 'home-smile-2', 'home-wifi', 'building', 'building-2',
    'building-3', 'building-4', 'bank', 'government', 'school', 'hospital', 'hotel', 'store', 'store-2',
    'store-3', 'community', 'ancient-gate', 'ancient-pavilion', 'tent',
  ]],
  ['Finance', [
    'wallet', 'wallet-2', 'wallet-3', 'bank-card', 'bank-card-2', 'no-credit-card', 'money-dollar-circle',
    'money-dollar-box', 'money-cny-circle', 'money-cny-box', 'money-euro-circle', 'money-euro-box',
    'money-pound-circle', 'money-pound-box', 'money-rupee-circle', 'coin', 'coins', 'copper-coin',
    'copper-diamond', 'gift', 'gift-2', 'coupon', 'coupon-2', 'coupon-3', 'coupon-4', 'coupon-5',
    'shopping-cart', 'shopping-cart-2', 'shopping-bag', 'shopping-bag-2', 'shopping-bag-3', 'shopping-bag-4',
    'shopping-basket', 'shopping-basket-2', 'exchange', 'exchange-2', 'exchange-box', 'exchange-dollar',
    'exchange-cny', 'exchange-funds', 'safe', 'safe-2', 'safe-3', 'trophy', 'cash', 'funds', 'funds-box',
    'stock', 'percent', 'discount-percent', 'price-tag', 'price-tag-2', 'price-tag-3', 'ticket', 'ticket-2',
    'vip', 'vip-crown', 'vip-crown-2', 'vip-diamond', 'diamond', 'diamond-ring', 'jewelry', 'hand-coin',
    'hand-heart', 'red-packet', 'refund', 'refund-2', 'auction', 'bit-coin', 'btc', 'eth', 'bnb', 'xrp',
    'xtz', 'nft', 'swap', 'swap-2', 'swap-3', 'swap-box', 'token-swap', 'p2p', 'secure-payment',
    'water-flash', 'increase-decrease', 'currency', '24-hours', 'luggage-deposit',
  ]],
  ['Device', [
    'computer', 'mac', 'macbook', 'tablet', 'smartphone', 'phone', 'cellphone', 'tv', 'tv-2',
    'remote-control', 'remote-control-2', 'keyboard', 'keyboard-box', 'mouse', 'database', 'database-2',
    'server', 'hard-drive', 'hard-drive-2', 'hard-drive-3', 'cpu', 'ram', 'ram-2', 'sd-card', 'sd-card-mini',
    'u-disk', 'usb', 'fingerprint', 'fingerprint-2', 'qr-code', 'qr-scan', 'qr-scan-2', 'qr-scan-ai',
    'barcode', 'barcode-box', 'rfid', 'sensor', 'radar', 'gamepad', 'device', 'device-recover', 'bluetooth',
    'bluetooth-connect', 'wifi', 'wifi-off', 'signal-wifi', 'signal-wifi-1', 'signal-wifi-2',
    'signal-wifi-3', 'signal-wifi-off', 'signal-wifi-error', 'signal-cellular-1', 'signal-cellular-2',
    'signal-cellular-3', 'signal-cellular-off', 'battery', 'battery-2', 'battery-charge', 'battery-2-charge',
    'battery-low', 'battery-saver', 'battery-share', 'airplay', 'cast', 'hotspot', 'base-station', 'router',
    'rss', 'gps', 'network', 'network-error', 'network-off', 'save', 'save-2', 'save-3', 'scan', 'scan-2',
    'install', 'uninstall', 'instance', 'shut-down', 'restart', 'rotate-lock', 'phone-find', 'phone-lock',
    'connector', 'sim-card', 'sim-card-2', 'sim-card-warning', 'dual-sim-1', 'dual-sim-2',
    'wireless-charging', 'mobile-download', 'dashboard-2', 'dashboard-3', 'gradienter',
  ]],
  ['Map', [
    'map', 'map-2', 'road-map', 'treasure-map', 'map-pin', 'map-pin-2', 'map-pin-3', 'map-pin-4',
    'map-pin-5', 'map-pin-add', 'map-pin-range', 'map-pin-time', 'map-pin-user', 'navigation', 'direction',
    'compass', 'compass-2', 'compass-3', 'compass-4', 'compass-discover', 'guide', 'signpost', 'route',
    'pin-distance', 'pushpin', 'pushpin-2', 'unpin', 'earth', 'globe', 'planet', 'time-zone', 'plane',
    'flight-takeoff', 'flight-land', 'car', 'police-car', 'bus', 'bus-2', 'taxi', 'taxi-wifi', 'bus-wifi',
    'train', 'train-wifi', 'subway', 'subway-wifi', 'china-railway', 'truck', 'motorbike', 'bike', 'e-bike',
    'e-bike-2', 'ship', 'ship-2', 'sailboat', 'rocket', 'rocket-2', 'space-ship', 'space-ship-2', 'caravan',
    'roadster', 'passport', 'hotel-bed', 'suitcase', 'suitcase-2', 'suitcase-3', 'luggage-cart', 'lifebuoy',
    'anchor', 'barricade', 'gas-station', 'charging-pile', 'charging-pile-2', 'oil', 'parking',
    'parking-box', 'traffic-light', 'steering', 'steering-2', 'run', 'walk', 'riding', 'footprint',
    'takeaway', 'signal-tower',
  ]],
  ['User & Faces', [
    'user', 'user-2', 'user-3', 'user-4', 'user-5', 'user-6', 'user-add', 'user-follow', 'user-unfollow',
    'user-forbid', 'user-heart', 'user-location', 'user-minus', 'user-search', 'user-settings', 'user-star',
    'user-received', 'user-received-2', 'user-shared', 'user-shared-2', 'user-smile', 'user-voice',
    'user-community', 'account-circle', 'account-circle-2', 'account-box', 'account-box-2',
    'account-pin-circle', 'account-pin-box', 'group', 'group-2', 'group-3', 'team', 'admin', 'spy',
    'criminal', 'contacts', 'parent', 'open-arm', 'robot', 'robot-2', 'robot-3', 'ai-agent', 'emotion',
    'emotion-2', 'emotion-add', 'emotion-happy', 'emotion-laugh', 'emotion-normal', 'emotion-sad',
    'emotion-unhappy', 'ghost', 'ghost-2', 'ghost-3', 'ghost-4', 'ghost-smile', 'skull', 'skull-2', 'aliens',
    'mickey', 'bear-smile', 'star-smile', 'men', 'women', 'genderless', 'travesti', 'body-scan',
    'voice-recognition',
  ]],
  ['Game & Sports', [
    'game', 'game-2', 'basketball', 'football', 'baseball', 'golf-ball', 'billiards', 'ping-pong', 'boxing',
    'chess', 'sword', 'target', 'dice', 'dice-1', 'dice-2', 'dice-3', 'dice-4', 'dice-5', 'dice-6',
    'poker-clubs', 'poker-diamonds', 'poker-hearts', 'poker-spades', 'piano', 'piano-grand',
  ]],
  ['Others', [
    'key', 'key-2', 'door', 'door-closed', 'door-open', 'door-lock', 'door-lock-box', 'bell', 'service-bell',
    'lightbulb', 'lightbulb-flash', 'lightbulb-ai', 'graduation-cap', 'book-shelf', 'leaf', 'plant',
    'flower', 'cactus', 'seedling', 'tree', 'handbag', 'shirt', 't-shirt', 't-shirt-2', 't-shirt-air',
    'sofa', 'armchair', 'fridge', 'glasses', 'glasses-2', 'goggles', 'plug', 'plug-2', 'plug-3', 'outlet',
    'outlet-2', 'candle', 'weight', 'tooth', 'scales', 'scales-2', 'scales-3', 'umbrella', 'infinity',
    'cross', 'recycle', 'accessibility', 'wheelchair', 'police-badge', 'binoculars', 'box-1', 'box-2',
    'box-3', 'stairs', 'reserved', 'character-recognition', 'ai-generate-3d',
  ]],
];

// Two offered icons whose files lie in another folder of the set than their tab.
const FOLDER_OF = { 'luggage-deposit-fill': 'Map', 'voice-recognition-fill': 'Others' };

// [key, folder, icon names]: the key picks the tab's text and equals the folder.
export const GROUP_ICON_CATALOGUE = STEMS.map(([folder, stems]) => [folder, folder, stems.map((stem) => `${stem}-fill`)]);

// The icon value a tile of `folder` stores for `name`.
export function tileIconValue(folder, name) {
  return `${FOLDER_OF[name] ?? folder}/${name}`;
}

// The address of an icon file: blanks of the folder become "%20"; everything else, "&"
// included, stays as it is.
export function groupIconUrl(folder, name) {
  return `/icons/${folder.replaceAll(' ', '%20')}/${name}.svg`;
}

// The folder and file name of an icon value. A value without "/" names a System icon.
export function splitIconValue(icon) {
  const value = typeof icon === 'string' ? icon : '';
  const slash = value.indexOf('/');
  if (slash < 0) return { folder: 'System', name: value };
  return { folder: value.slice(0, slash), name: value.slice(slash + 1) };
}

// The category whose folder, followed by "/", begins the icon value; null when none does.
export function categoryOfIcon(icon) {
  const value = typeof icon === 'string' ? icon : '';
  const found = GROUP_ICON_CATALOGUE.find(([, folder]) => value.startsWith(`${folder}/`));
  return found ? found[0] : null;
}

// A tile's tooltip: the name without "-fill", each "-" a blank ("apps-2-fill" gives "apps 2").
export function iconTitle(name) {
  return name.replace(/-fill$/, '').replaceAll('-', ' ');
}

export function isPaletteColor(color) {
  return GROUP_COLOR_PALETTE.some((c) => c.hex === color);
}
